/*
 * Shows small windows with one widget under test and asks ClippedTextFinder which texts do not
 * fit. A data row holds a function that builds the widget and the text that should be reported,
 * where an empty text means that nothing may be. The test calls the function on a fresh window,
 * shows the window so that sizes are settled, and then searches it. A row that expects a text
 * passes when that text is among the findings under "probe", so further findings do not fail it.
 */
#include "ClippedTextFinder.h"
#include "widgets/IPaintedTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <functional>

namespace {

// On one line this needs far more than the 80 to 150 pixels the narrow rows allow.
const QString Long = QStringLiteral("Rectifier elapsed working time since commissioning");

// Stands in for a widget that paints its own captions. It draws nothing and just reports "Bypass"
// with the rectangle in room, which a row sets before the search.
class Painted : public QWidget, public IPaintedTexts
{
public:
    QRect room;
    QVector<PaintedText> paintedTexts() const override { return {{QStringLiteral("Bypass"), room, Qt::AlignLeft}}; }
};

// The parent owns the model and the model owns its items. The rows pass the view as parent, so
// everything goes with the window.
QStandardItemModel *tableModel(QObject *parent)
{
    auto *model = new QStandardItemModel(3, 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Date and time"), QStringLiteral("Device address")});
    for (int row = 0; row < 3; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("13.12.2026 23:59:59")));
        model->setItem(row, 1, new QStandardItem(QString::number(row + 1)));
    }
    return model;
}

} // namespace

// Each case builds one widget named "probe" in a 400 by 300 window; the finder reports it or not.
class TstClippedTextFinder : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatDoesNotFit_data();
    void findsWhatDoesNotFit();
};

using Build = std::function<void(QWidget *window)>;
// Lets a QVariant carry the function, which addColumn() and QFETCH need for a type of our own.
Q_DECLARE_METATYPE(Build)

void TstClippedTextFinder::findsWhatDoesNotFit_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("clippedText");

    // The builders run after this function has returned, so they copy this helper with [=];
    // capturing it by reference would leave them with a dead object. The name set here is what the
    // test looks for in the findings.
    const auto place = [](QWidget *widget, const QRect &geometry) {
        widget->setObjectName(QStringLiteral("probe"));
        widget->setGeometry(geometry);
    };
    // The lambda is wrapped in Build because << stores the type it is given, and a bare lambda
    // would not match the column's type.
    QTest::newRow("label fits") << Build([=](QWidget *w) { place(new QLabel(QStringLiteral("Alarms"), w), {0, 0, 200, 25}); })
                                << QString();
    QTest::newRow("label too narrow") << Build([=](QWidget *w) { place(new QLabel(Long, w), {0, 0, 120, 25}); }) << Long;
    // The width is ample, so the height of 6 pixels, less than a line of text, is what clips.
    QTest::newRow("label too low") << Build([=](QWidget *w) { place(new QLabel(QStringLiteral("Bypass"), w), {0, 0, 200, 6}); })
                                   << QStringLiteral("Bypass");
    // At 150 pixels wide the text breaks into several lines. This row leaves 120 pixels for them
    // and the next one 20.
    QTest::newRow("wrapped label fits") << Build([=](QWidget *w) {
        auto *label = new QLabel(Long, w);
        label->setWordWrap(true);
        place(label, {0, 0, 150, 120});
    }) << QString();
    QTest::newRow("wrapped label too low") << Build([=](QWidget *w) {
        auto *label = new QLabel(Long, w);
        label->setWordWrap(true);
        place(label, {0, 0, 150, 20});
    }) << Long;
    QTest::newRow("rich label too narrow") << Build([=](QWidget *w) {
        // The finding is expected to carry the label's text as it was set, with its tags.
        place(new QLabel(QStringLiteral("<b>%1</b>").arg(Long), w), {0, 0, 120, 25});
    }) << QStringLiteral("<b>%1</b>").arg(Long);
    QTest::newRow("button cut off by its parent") << Build([=](QWidget *w) {
        auto *strip = new QWidget(w);
        strip->setGeometry(0, 0, 200, 40);
        // The button is big enough for its text, but it spans 25 to 55 in a strip that ends at 40,
        // so just 15 of its 30 pixels show.
        place(new QPushButton(QStringLiteral("Delete"), strip), {0, 25, 100, 30});
    }) << QStringLiteral("Delete");
    QTest::newRow("button fits") << Build([=](QWidget *w) { place(new QPushButton(QStringLiteral("&Delete"), w), {0, 0, 120, 30}); })
                                 << QString();
    QTest::newRow("button too narrow") << Build([=](QWidget *w) { place(new QPushButton(Long, w), {0, 0, 120, 30}); })
                                       << Long;
    QTest::newRow("check box too narrow") << Build([=](QWidget *w) { place(new QCheckBox(Long, w), {0, 0, 120, 30}); })
                                          << Long;
    QTest::newRow("group title too long") << Build([=](QWidget *w) { place(new QGroupBox(Long, w), {0, 0, 120, 100}); })
                                          << Long;
    QTest::newRow("date edit too narrow") << Build([=](QWidget *w) {
        auto *edit = new QDateEdit(QDate(2026, 12, 13), w);
        // The month name comes from the locale, so the expected text holds for an English one.
        edit->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
        place(edit, {0, 0, 80, 25});
    }) << QStringLiteral("13 December 2026");
    QTest::newRow("combo box too narrow") << Build([=](QWidget *w) {
        auto *combo = new QComboBox(w);
        combo->addItem(Long);
        place(combo, {0, 0, 120, 25});
    }) << Long;
    QTest::newRow("tab text elided") << Build([=](QWidget *w) {
        auto *tabs = new QTabWidget(w);
        // Without scroll buttons the tab bar has to squeeze both tabs into 150 pixels, and eliding
        // then shortens the long text.
        tabs->setElideMode(Qt::ElideRight);
        tabs->setUsesScrollButtons(false);
        tabs->addTab(new QWidget, Long);
        tabs->addTab(new QWidget, QStringLiteral("Settings"));
        place(tabs, {0, 0, 150, 100});
    }) << Long;
    QTest::newRow("header and cells too narrow") << Build([=](QWidget *w) {
        auto *view = new QTableView(w);
        view->setModel(tableModel(view));
        view->setColumnWidth(0, 200);
        // 40 pixels hold the one-digit cells of this column but not its header, which is the text
        // expected below.
        view->setColumnWidth(1, 40);
        // A stretched last section would take the spare width of the view and undo the 40 pixels.
        view->horizontalHeader()->setStretchLastSection(false);
        place(view, {0, 0, 390, 200});
    }) << QStringLiteral("Device address");
    QTest::newRow("cells elided") << Build([=](QWidget *w) {
        auto *view = new QTableView(w);
        view->setModel(tableModel(view));
        view->resizeColumnsToContents();
        // Has to follow resizeColumnsToContents(), which would otherwise widen the column again.
        view->setColumnWidth(0, 60);
        place(view, {0, 0, 390, 200});
    }) << QStringLiteral("13.12.2026 23:59:59");
    QTest::newRow("cells sized to contents") << Build([=](QWidget *w) {
        auto *view = new QTableView(w);
        view->setModel(tableModel(view));
        view->resizeColumnsToContents();
        place(view, {0, 0, 390, 200});
    }) << QString();
    QTest::newRow("row that cannot be scrolled to") << Build([=](QWidget *w) {
        auto *view = new QTableView(w);
        view->setModel(tableModel(view));
        view->resizeColumnsToContents();
        // Three rows of 30 pixels need 90, more than the whole view's 80, and the header takes
        // some of that. With the scroll bar off, the last row is out of reach.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->verticalHeader()->setDefaultSectionSize(30);
        place(view, {0, 0, 390, 80});
    }) << QStringLiteral("13.12.2026 23:59:59");
    QTest::newRow("painted caption fits") << Build([=](QWidget *w) {
        auto *painted = new Painted;
        painted->setParent(w);
        painted->room = QRect(10, 10, 100, 30);
        place(painted, {0, 0, 200, 100});
    }) << QString();
    QTest::newRow("painted caption too low") << Build([=](QWidget *w) {
        auto *painted = new Painted;
        painted->setParent(w);
        // Same caption and width as in the row before; the 5 pixels of height are too few for a
        // line of text.
        painted->room = QRect(10, 10, 100, 5);
        place(painted, {0, 0, 200, 100});
    }) << QStringLiteral("Bypass");
}

void TstClippedTextFinder::findsWhatDoesNotFit()
{
    QFETCH(Build, build);
    QFETCH(QString, clippedText);
    QWidget window;
    window.resize(400, 300);
    // Built before show(), because children added to a window that is already visible stay hidden
    // until they are shown themselves.
    build(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QList<ClippedText> found = ClippedTextFinder::find(&window);
    if (clippedText.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(ClippedTextFinder::describe(found)));
        return;
    }
    QVERIFY2(std::any_of(found.begin(), found.end(),
                         [&](const ClippedText &text) {
                             // The widget field is a path joined with slashes. Comparing whole
                             // parts avoids a match inside a longer name, and still accepts a
                             // finding on a child of the probe, such as a tab bar or a header.
                             return text.text == clippedText && text.widget.split(QLatin1Char('/')).contains(QStringLiteral("probe"));
                         }),
             qPrintable(QStringLiteral("not reported: %1; found: %2")
                            .arg(clippedText, ClippedTextFinder::describe(found))));
}

QTEST_MAIN(TstClippedTextFinder)
#include "tst_ClippedTextFinder.moc"
