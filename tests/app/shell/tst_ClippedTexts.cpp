#include "DesktopSite.h"

#include "widgets/MessageView.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/DlgDeviceIdentity.h"
#include "devices/WdgDevices.h"
#include "pages/WdgEventLog.h"
#include "pages/WdgParameterLog.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/ParameterLogModel.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "startup/Translations.h"
#include "shell/WdgConnection.h"
#include "util/AccessUtils.h"
#include "util/Utils.h"
#include "messages/MessageHandler.h"
#include "ClippedTextFinder.h"
#include "ReplacedWords.h"
#include "widgets/IPaintedTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLayout>
#include <QScrollArea>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <memory>

// Every text of the main window whole, at its default size with the program's style, on each page at each
// access level: with the three units of the screenshots and their data, and with twenty listed devices and
// each option page of the device strip open.
class TstClippedTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void threeUnits();
    void twentyDevices();
    void longMessageOnTheStatusLine();
    void longestIdentity();
    void windowFitsSmallScreens();

private:
    QTabWidget *tabs() const { return m_objects->mainWindow->findChild<QTabWidget *>(); }
    void setLevel(AccessLevel level);
    // Every text an English reader sees in the window with a word the review replaced.
    static QStringList replacedWordsShown(QWidget *window);
    // What does not fit on each tab, and what is not plain English, each line prefixed with where it was seen.
    QStringList clippedOnEveryTab(const QString &where);
    // The button with the caption among the widget's children (some share the style sheet's object name).
    static QPushButton *button(QWidget *parent, const QString &caption);
    // Fails with every clipped text listed (a failure message alone would be cut short).
    static void report(const QStringList &found);

    std::unique_ptr<DesktopSite> m_site;
    ApplicationObjects *m_objects = nullptr;
};

void TstClippedTexts::initTestCase()
{
    m_site = std::make_unique<DesktopSite>();
    QString error;
    QVERIFY2(m_site->start(&error), qPrintable(error));
    m_objects = m_site->objects();
}

void TstClippedTexts::cleanupTestCase()
{
    m_site.reset();
}

void TstClippedTexts::setLevel(AccessLevel level)
{
    QVERIFY(m_site->setLevel(level));
}

QStringList TstClippedTexts::clippedOnEveryTab(const QString &where)
{
    QStringList found;
    for (int tab = 0; tab < tabs()->count(); ++tab) {
        tabs()->setCurrentIndex(tab);
        // Lets the layouts settle and the page show what it holds.
        QTest::qWait(50);
        QList<ClippedText> clipped = ClippedTextFinder::find(m_objects->mainWindow);
        if (!clipped.isEmpty()) {
            // A reading that arrived just now widens its column at the next pass of the event loop: only what
            // is still clipped after one counts.
            QTest::qWait(50);
            const QList<ClippedText> again = ClippedTextFinder::find(m_objects->mainWindow);
            const auto stillClipped = [&again](const ClippedText &text) {
                return std::any_of(again.cbegin(), again.cend(), [&text](const ClippedText &other) {
                    return other.widget == text.widget && other.text == text.text;
                });
            };
            clipped.erase(std::remove_if(clipped.begin(), clipped.end(),
                                         [&](const ClippedText &text) { return !stillClipped(text); }),
                          clipped.end());
        }
        for (const ClippedText &text : clipped)
            found << QStringLiteral("%1, %2: %3 \"%4\": %5")
                         .arg(where, tabs()->tabText(tab), text.widget, text.text, text.reason);
        for (const QString &text : replacedWordsShown(m_objects->mainWindow))
            found << QStringLiteral("%1, %2: %3").arg(where, tabs()->tabText(tab), text);
    }
    return found;
}

QStringList TstClippedTexts::replacedWordsShown(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i) << bar->tabToolTip(i);
        } else if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < qMin(model->rowCount(), 50); ++row) {
                for (int column = 0; column < model->columnCount(); ++column)
                    texts << model->index(row, column).data().toString();
            }
        }
        if (auto *painted = dynamic_cast<IPaintedTexts *>(widget)) {
            for (const PaintedText &text : painted->paintedTexts())
                texts << text.text;
        }
    }
    QStringList found;
    texts.removeDuplicates();
    for (const QString &text : qAsConst(texts)) {
        const QStringList words = ReplacedWords::findIn(text);
        if (!words.isEmpty())
            found << QStringLiteral("\"%1\" is not plain English (%2)").arg(text, words.join(QLatin1Char(' ')));
    }
    return found;
}

QPushButton *TstClippedTexts::button(QWidget *parent, const QString &caption)
{
    for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
        if (QString(candidate->text()).remove(QLatin1Char('&')) == caption)
            return candidate;
    }
    return nullptr;
}

void TstClippedTexts::report(const QStringList &found)
{
    for (const QString &line : found)
        qWarning().noquote() << line;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 texts do not fit, listed above").arg(found.size())));
}

void TstClippedTexts::threeUnits()
{
    QStringList found;
    for (const AccessLevel level : {AccessLevel::User, AccessLevel::Master, AccessLevel::Servicer}) {
        setLevel(level);
        found << clippedOnEveryTab(AccessUtils::ToString(level));
    }
    // With the module's own settings shown as well.
    QPushButton *moduleSettings = m_objects->mainWindow->findChild<QPushButton *>(QStringLiteral("btUseModuleSettings"));
    QVERIFY(moduleSettings);
    moduleSettings->click();
    found << clippedOnEveryTab(QStringLiteral("Servicer, module settings shown"));
    moduleSettings->click();
    report(found);
}

void TstClippedTexts::twentyDevices()
{
    for (int address = 4; address <= 20; ++address)
        m_objects->deviceModel->addDevice(address, QStringLiteral("Device %1").arg(address));
    QCOMPARE(m_objects->deviceModel->columnCount(), 20);
    // With the filter panels of both logs open.
    for (QWidget *log : {static_cast<QWidget *>(m_objects->mainWindow->findChild<WdgEventLog *>()),
                         static_cast<QWidget *>(m_objects->mainWindow->findChild<WdgParameterLog *>())}) {
        QPushButton *filters = button(log, QStringLiteral("Filters..."));
        QVERIFY(filters);
        filters->click();
    }
    QStringList found;
    setLevel(AccessLevel::Servicer);
    // The menu buttons of the device strip, by their captions (their object name is the style sheet's).
    const QStringList menus{QString(), QStringLiteral("Search devices..."), QStringLiteral("Add new device..."),
                            QStringLiteral("Edit list...")};
    for (const QString &menu : menus) {
        QPushButton *menuButton = menu.isEmpty() ? nullptr : button(m_objects->wdgDevices, menu);
        QCOMPARE(menuButton != nullptr, !menu.isEmpty());
        if (menuButton)
            menuButton->click();
        found << clippedOnEveryTab(QStringLiteral("20 devices, %1").arg(menu.isEmpty() ? QStringLiteral("no option page") : menu));
        if (menuButton)
            menuButton->click();
    }
    setLevel(AccessLevel::User);
    found << clippedOnEveryTab(QStringLiteral("20 devices, User"));
    report(found);
}

void TstClippedTexts::longMessageOnTheStatusLine()
{
    // The longest message an operator meets: a refused port with its remedy.
    const QString message = QStringLiteral("Can't open /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KXYZ9-if00-port0 "
                                           "(9600), error 2 : Permission denied. Your user may not use "
                                           "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KXYZ9-if00-port0: add it to "
                                           "the group \"dialout\" (sudo usermod -aG dialout $USER), then log out and "
                                           "in again.");
    const QSize before = m_objects->mainWindow->size();
    auto *status = m_objects->mainWindow->findChild<QLabel *>(QStringLiteral("connState"));
    QStringList found;
    // Shown long enough to look at every tab; a slow machine gets it again for longer.
    int delay = 3000;
    const int height = status->height();
    QVERIFY(height >= MessageView::Lines * status->fontMetrics().lineSpacing());
    for (;;) {
        m_objects->messageHandler->setErrorDelay(delay);
        m_objects->messageHandler->handleError(-1, message);
        QTRY_COMPARE(status->toolTip(), message);
        // Wrapped onto the box's lines, and cut at a word where more is needed; the tool tip has it whole.
        QVERIFY2(status->text() == message
                     || (status->text().endsWith(QChar(0x2026))
                         && message.startsWith(status->text().chopped(1))),
                 qPrintable(status->text()));
        found = clippedOnEveryTab(QStringLiteral("long message"));
        if (status->toolTip() == message)
            break;
        QVERIFY2(delay < 48000, "the message went before every tab was looked at");
        delay *= 4;
    }
    report(found);
    // Nothing moved for it: the box kept its height, and the window its size.
    QCOMPARE(status->height(), height);
    QCOMPARE(m_objects->mainWindow->size(), before);
    QTRY_VERIFY_WITH_TIMEOUT(status->toolTip() != message, delay + 10000);
    QCOMPARE(m_objects->mainWindow->size(), before);
}

void TstClippedTexts::longestIdentity()
{
    // Every part as long as it may be, in the page headers and in the dialog that edits it.
    DeviceIdentity identity;
    for (DeviceIdentity::Field field : DeviceIdentity::Fields())
        identity.setValue(field, QString(DeviceIdentity::MaxLength, QLatin1Char('W')));
    identity.setValue(DeviceIdentity::Field::BatteryDate, QStringLiteral("2024-05-01"));
    const int address = m_objects->deviceModel->currentAddress();
    QVERIFY(address > 0);
    m_objects->deviceModel->setIdentity(address, identity);
    // At every level: the raised ones show more on each page under the header that wraps.
    QStringList found;
    for (const AccessLevel level : {AccessLevel::Servicer, AccessLevel::Master, AccessLevel::User}) {
        setLevel(level);
        found << clippedOnEveryTab(QStringLiteral("longest identity, ") + AccessUtils::ToString(level));
    }
    QPushButton *edit = button(m_objects->wdgDevices, QStringLiteral("Edit list..."));
    QVERIFY(edit);
    edit->click();
    button(m_objects->wdgDevices, QStringLiteral("Identity..."))->click();
    auto *dialog = m_objects->mainWindow->findChild<DlgDeviceIdentity *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    for (const ClippedText &clipped : ClippedTextFinder::find(dialog))
        found << QStringLiteral("identity dialog: ") + ClippedTextFinder::describe({clipped});
    dialog->reject();
    edit->click();
    m_objects->deviceModel->setIdentity(address, DeviceIdentity());
    report(found);
}

// On a 1366 x 768 laptop, or a 1920 x 1080 screen at 150 % and more, the window with its title bar fits at every
// level; what it cannot show at once scrolls, and nothing is squeezed or cut.
void TstClippedTexts::windowFitsSmallScreens()
{
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    const QSize screen = scale < 1.5 ? QSize(1366, 768) : QSize(1920, 1080);
    // Logical pixels, less a title bar of 30 physical pixels at least.
    const QSize room(int(screen.width() / scale), int(screen.height() / scale) - qMax(30, int(30 / scale)));
    MwDesktop *window = m_objects->mainWindow;
    window->setScreenRoom(room);
    const auto restore = qScopeGuard([window] { window->setScreenRoom(QSize(4096, 4096)); });
    auto *scroller = window->findChild<QScrollArea *>(QStringLiteral("saContents"));
    QVERIFY(scroller);
    QStringList found;
    for (const AccessLevel level : {AccessLevel::User, AccessLevel::Master, AccessLevel::Servicer}) {
        setLevel(level);
        const QString where = QStringLiteral("%1 on %2x%3 at %4").arg(AccessUtils::ToString(level)).arg(screen.width())
                                  .arg(screen.height()).arg(scale);
        QTRY_VERIFY2(window->width() <= room.width() && window->height() <= room.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 for %4x%5").arg(where).arg(window->width())
                                    .arg(window->height()).arg(room.width()).arg(room.height())));
        for (int tab = 0; tab < tabs()->count(); ++tab) {
            tabs()->setCurrentIndex(tab);
            QTest::qWait(50);
            // The contents keep their least size; the scroll area shows them part by part.
            QWidget *contents = window->centralWidget() == scroller ? scroller->widget() : window->centralWidget();
            const QSize least = contents->layout()->minimumSize();
            if (contents->width() < least.width() || contents->height() < least.height())
                found << QStringLiteral("%1, %2: contents squeezed to %3x%4, need %5x%6").arg(where, tabs()->tabText(tab))
                             .arg(contents->width()).arg(contents->height()).arg(least.width()).arg(least.height());
        }
        found << clippedOnEveryTab(where);
    }
    report(found);
}

QTEST_MAIN(TstClippedTexts)
#include "tst_ClippedTexts.moc"
