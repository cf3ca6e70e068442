/*
 * Tests FixedSizeFitter as an event filter on the whole application. init() installs a new fitter
 * before each test, and the tests then build ordinary windows with fixed sizes, show them and read
 * the sizes that result. Later changes of text are waited for with QTRY macros, because the new
 * sizes may need a pass of the event loop. One test also calls fit() directly on its window.
 */
#include "widgets/FixedSizeFitter.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

// Fixed sizes of forms grow with their texts, never below the size the form gave.
class TstFixedSizeFitter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixedWidthsGrowWithTheirText();
    void changedTextIsFittedAndGivesRoomBack();
    void spinBoxShowsItsSpecialText();
    void wrappedTextKeepsItsWordsAndLines();
    void mnemonicCaptionDrawnWhole();

private:
    std::unique_ptr<FixedSizeFitter> m_fitter;
};

void TstFixedSizeFitter::init()
{
    m_fitter = std::make_unique<FixedSizeFitter>();
    // A filter on the application sees the events of its widgets, so windows built later need no
    // registration.
    qApp->installEventFilter(m_fitter.get());
}

void TstFixedSizeFitter::cleanup()
{
    // Destroying a QObject also takes it off the objects it filters, so no fitter is left over for
    // the next test.
    m_fitter.reset();
}

void TstFixedSizeFitter::fixedWidthsGrowWithTheirText()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *group = new QGroupBox(QStringLiteral("Group"));
    group->setFixedWidth(120);
    auto *inner = new QHBoxLayout(group);
    auto *button = new QPushButton(QStringLiteral("Show folder..."));
    button->setFixedSize(40, 25);
    auto *capped = new QLabel(QStringLiteral("A capped label with a long text"));
    capped->setMaximumWidth(30);
    auto *small = new QPushButton(QStringLiteral("OK"));
    // Far wider than "OK" needs, to show that a size with room to spare is left alone.
    small->setFixedWidth(200);
    inner->addWidget(button);
    inner->addWidget(capped);
    layout->addWidget(group);
    layout->addWidget(small);
    QFont large = window.font();
    // Set before show(), so the texts need more room than the form gave from the first layout on.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    window.setFont(large);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(button->width() >= button->sizeHint().width());
    // setFixedSize() made both limits 40. They have to rise together, or the button would no
    // longer be of fixed width.
    QCOMPARE(button->minimumWidth(), button->maximumWidth());
    QVERIFY(button->height() >= 25);
    // This label was given just a maximum, so the maximum is what has to rise.
    QVERIFY(capped->maximumWidth() >= capped->sizeHint().width());
    // The box holds what grew in it.
    QVERIFY(group->width() >= group->minimumSizeHint().width());
    QVERIFY(group->width() > 120);
    // What needs less keeps the form's size.
    QCOMPARE(small->width(), 200);
}

void TstFixedSizeFitter::changedTextIsFittedAndGivesRoomBack()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Go"));
    button->setFixedWidth(60);
    layout->addWidget(button);
    layout->addStretch();
    window.resize(600, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The style may ask more than the form for any button; the form's width is the least.
    const int least = qMax(60, button->sizeHint().width());
    QTRY_COMPARE(button->width(), least);
    button->setText(QStringLiteral("Turning the inverter off..."));
    QTRY_VERIFY(button->width() >= button->sizeHint().width());
    QVERIFY(button->width() > least);
    button->setText(QStringLiteral("Go"));
    // Coming back to the same width shows that the fitter goes by the form's 60 and not by the
    // width it had grown to.
    QTRY_COMPARE(button->width(), least);
}

void TstFixedSizeFitter::spinBoxShowsItsSpecialText()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *spin = new QSpinBox;
    // The special text shows while the value is at the minimum. A new spin box holds 0, and this
    // range lifts it to 19, so the text shows without a setValue().
    spin->setRange(19, 100);
    spin->setSpecialValueText(QStringLiteral("Default value of the bus"));
    spin->setMinimumWidth(40);
    layout->addWidget(spin);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FixedSizeFitter::fit(&window);
    auto *edit = spin->findChild<QLineEdit *>();
    // The inner edit is measured, because the frame and the arrow buttons take part of the spin
    // box's own width.
    QTRY_VERIFY(edit->width() >= edit->fontMetrics().horizontalAdvance(spin->specialValueText()));
}

void TstFixedSizeFitter::wrappedTextKeepsItsWordsAndLines()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *header = new QLabel(QStringLiteral("Device: Lab (address 3) - WWWWWWWWWWWWWWWWWWWWWWWW, serial "
                                             "WWWWWWWWWWWWWWWWWWWWWWWW, in the hall beside the servers"));
    header->setWordWrap(true);
    auto *row = new QHBoxLayout;
    row->addWidget(header);
    // The stretch of 1 sends spare width to the button, so the header gets no more than it insists
    // on.
    row->addWidget(new QPushButton(QStringLiteral("A button beside it takes room")), 1);
    layout->addLayout(row);
    layout->addStretch();
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No word is cut: the longest fits on a line, and every line is there.
    const int word = header->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW,"));
    QTRY_VERIFY(header->width() >= word);
    QTRY_VERIFY(header->height() >= header->heightForWidth(header->width()));
    // Makes sure the text really wrapped to more than two lines; on a single line the height check
    // above would prove little.
    QVERIFY(header->height() > 2 * header->fontMetrics().height());
    // A shorter text gives the lines back.
    header->setText(QStringLiteral("Device: Lab"));
    // The minimum height is read here, because a minimum left from the long text would keep the
    // label tall.
    QTRY_VERIFY(header->minimumHeight() < 2 * header->fontMetrics().height());
}

void TstFixedSizeFitter::mnemonicCaptionDrawnWhole()
{
    // "To" is a kerned pair; with the T underlined it is drawn in two runs, wider than measured.
    QWidget window;
    auto *form = new QFormLayout(&window);
    auto *edit = new QLineEdit;
    auto *label = new QLabel(QStringLiteral("&To"));
    // A QLabel treats the ampersand as a shortcut mark when it has a buddy; without one it would
    // show the sign itself.
    label->setBuddy(edit);
    form->addRow(label, edit);
    // A font that kerns the pair, as the desktops' default fonts do.
    window.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTextLayout layout(QStringLiteral("To"), label->font());
    // Underlining one character from position 0 puts the "T" and the "o" in separate runs, as in
    // the drawn caption, so no kerning applies between them.
    QTextLayout::FormatRange underline;
    underline.start = 0;
    underline.length = 1;
    underline.format.setFontUnderline(true);
    layout.setFormats({underline});
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal drawn = line.naturalTextWidth();
    // The flag makes the measured size leave out the ampersand. If the two runs are no wider than
    // that, the check below could not fail for the reason it is there, so the test is skipped.
    if (drawn <= label->fontMetrics().size(Qt::TextShowMnemonic, label->text()).width())
        QSKIP("the font here does not kern the pair");
    QTRY_VERIFY(label->contentsRect().width() >= drawn);
}

QTEST_MAIN(TstFixedSizeFitter)
#include "tst_FixedSizeFitter.moc"
