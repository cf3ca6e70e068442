#include "modbus/UpsSimulator.h"

#include "devices/Device.h"
#include "devices/DeviceItemDelegate.h"
#include "devices/DeviceModel.h"
#include "devices/DlgDeviceIdentity.h"
#include "devices/DeviceTableView.h"
#include "devices/WdgDevices.h"
#include "pages/WdgEventLog.h"
#include "pages/WdgHistory.h"
#include "pages/WdgSettings.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogFilter.h"
#include "records/LogFilterProxyModel.h"
#include "hub/ConnectionHub.h"
#include "messages/MessageHandler.h"
#include "params/TimeManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "widgets/ElidingLineEdit.h"
#include "startup/Translations.h"
#include "bus/BusSession.h"
#include "util/AccessUtils.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMouseEvent>
#include <QProgressBar>
#include <QFile>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

QStringList captions(QTabWidget *tabs)
{
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

} // namespace

// Takes the URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

// The whole object graph as the program builds it, offscreen, against the simulator.
class TstShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsDisconnected();
    void exchangeIndicator();
    void accessLevelMasks();
    void searchEditAndRestart();
    void searchCanBeCancelled();
    void listEditsAreToldAndFreeAddressesOffered();
    void failedOpenIsReported();
    void stableNamesAreOffered();
    void styleSheetColours();
    void datePickersShowTheWholeMonth();
    void baudRateKeptAcrossStarts();
    void optionPagesAndPencil();
    void pageFailuresReachTheStatusLine();
    void historyAlarmOpensItsRecord();
    void dataFolderIsWhereFilesAreLookedFor();
    void portConnectedLastIsOfferedAndSilenceTold();
    void gatewayTypedIntoThePortBox();

private:
    void build();
    QString status() const { return child<QLabel>(m_objects->mainWindow, "connState")->toolTip(); }
    QString picture() const { return child<QLabel>(m_objects->mainWindow, "picConnState")->property("picture").toString(); }
    QPushButton *button(const char *name) const { return child<QPushButton>(m_objects->mainWindow, name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApplicationObjects> m_objects;
    QStringList m_questions;
    bool m_answer = true;
};

void TstShell::initTestCase()
{
    // The words the operator reads come from the catalogues, as in the program.
    QCOMPARE(Translations::Install(*QCoreApplication::instance(), QStringLiteral("en_US")).size(), 2);
}

void TstShell::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    build();
}

void TstShell::cleanup()
{
    m_objects.reset();
}

void TstShell::build()
{
    m_objects = std::make_unique<ApplicationObjects>(m_dir->path());
    m_questions.clear();
    m_answer = true;
    m_objects->wdgDevices->setConfirmation([this](QWidget *, const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
    m_objects->mainWindow->show();
}

void TstShell::startsDisconnected()
{
    MwDesktop *window = m_objects->mainWindow;
    QCOMPARE(window->windowTitle(), QStringLiteral("Vantrel " VANTREL_VERSION " - Quorvel"));
    auto *tabs = window->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(captions(tabs), QStringList({"Scheme", "Charts", "Control", "Event Log", "Parameter Log", "History", "Battery", "Settings"}));
    QCOMPARE(picture(), QStringLiteral(":/res/bigGray.png"));
    QCOMPARE(status(), QStringLiteral("Disconnected"));
    QCOMPARE(button("btConnect")->text(), QStringLiteral("C&onnect"));
    QVERIFY(!button("btSearch")->isEnabled());
    QVERIFY(!m_objects->timeManager->isActive());
    for (const char *placeholder : {"stWdgConnection", "stWidgetBase", "stWdgCoreState"})
        QVERIFY(!child<QLabel>(window, placeholder));
}

void TstShell::exchangeIndicator()
{
    ConnectionHub *hub = m_objects->hub;
    MwDesktop *window = m_objects->mainWindow;
    // Closed: a finish counts down without touching the picture.
    emit hub->executeFinished();
    QTRY_COMPARE(window->pendingExchanges(), -1);
    QCOMPARE(picture(), QStringLiteral(":/res/bigGray.png"));

    QVariantMap attributes;
    emit hub->connectionOpened(&attributes);
    QTRY_COMPARE(picture(), QStringLiteral(":/res/bigGreen.png"));
    QCOMPARE(window->pendingExchanges(), 0);
    emit hub->executeStarted();
    emit hub->executeStarted();
    emit hub->executeFinished();
    QTRY_COMPARE(window->pendingExchanges(), 1);
    QCOMPARE(picture(), QStringLiteral(":/res/bigYellow.png"));
    emit hub->executeFinished();
    QTRY_COMPARE(window->pendingExchanges(), 0);
    QCOMPARE(picture(), QStringLiteral(":/res/bigGreen.png"));
    emit hub->connectionClosed();
    QTRY_COMPARE(picture(), QStringLiteral(":/res/bigGray.png"));
}

void TstShell::accessLevelMasks()
{
    auto *tabs = m_objects->mainWindow->findChild<QTabWidget *>();
    QVariantMap attributes;
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    m_objects->coreManager->changeAccessLevel(AccessLevel::Master, QStringLiteral("master123456"));
    QTest::qWait(20);
    QCOMPARE(tabs->count(), 8);
    emit m_objects->hub->connectionOpened(&attributes);
    QTRY_COMPARE(picture(), QStringLiteral(":/res/bigGreen.png"));
    QCOMPARE(tabs->count(), 8); // every page carries flag 1: shown under masks 1, 3 and 7
    QCOMPARE(tabs->tabText(7), QStringLiteral("Settings"));
    AccessUtils::MasterPassword.clear();
}

void TstShell::searchEditAndRestart()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1,5")});
    QVERIFY(simulator.start());
    MwDesktop *window = m_objects->mainWindow;
    DeviceModel *model = m_objects->deviceModel;

    auto *port = child<QComboBox>(window, "cbComUsbPort");
    port->setEditText(QStringLiteral("  ") + simulator.port() + QStringLiteral(" "));
    button("btConnect")->click();
    QCOMPARE(status(), QStringLiteral("Connecting..."));
    QCOMPARE(button("btConnect")->text(), QStringLiteral("Connecting..."));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Connected to %1").arg(simulator.port()), 5000);
    QCOMPARE(button("btConnect")->text(), QStringLiteral("Disc&onnect"));
    QVERIFY(!port->isEnabled());
    QVERIFY(m_objects->timeManager->isActive());
    QTRY_VERIFY(button("btSearch")->isEnabled());

    child<QSpinBox>(window, "numSearchBegin")->setValue(1);
    child<QSpinBox>(window, "numSearchEnd")->setValue(8);
    button("btSearch")->click();
    QCOMPARE(button("btSearch")->text(), QStringLiteral("Cancel search"));
    QVERIFY(button("btSearch")->isEnabled());
    auto *progress = child<QProgressBar>(window, "pbSearch");
    QCOMPARE(progress->maximum(), 8);
    QCOMPARE(progress->text(), QStringLiteral("Searching: 0 of 8"));
    QTRY_COMPARE_WITH_TIMEOUT(button("btSearch")->text(), QStringLiteral("Search completed"), 15000);
    QCOMPARE(progress->value(), 8);
    QCOMPARE(progress->text(), QStringLiteral("Searched: 8 of 8"));
    // The summary stays on the status line as long as an error does.
    QCOMPARE(status(), QStringLiteral("Found 2 devices at 1, 5"));
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("5"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Device 5"));
    // A search into an empty list makes the first device found current.
    QCOMPARE(model->currentAddress(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(button("btSearch")->text(), QStringLiteral("&Search"), 5000);
    QVERIFY(button("btSearch")->isEnabled());
    QVERIFY(progress->isHidden());

    // The first device found is selected and read at once; the other is pinged on the next tick.
    auto *view = child<DeviceTableView>(window, "tvDevices");
    view->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(2, 0)),
                                   QItemSelectionModel::SelectCurrent);
    QTRY_VERIFY_WITH_TIMEOUT(model->device(0)->isOnline() && model->device(1)->isOnline(), 12000);
    QTRY_COMPARE_WITH_TIMEOUT(model->index(2, 0).data().toString(), QStringLiteral("Online"), 12000);

    // Rename the first device through the name cell's editor.
    view->edit(model->index(1, 0));
    auto *editor = view->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Main UPS"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(model->index(1, 0).data().toString(), QStringLiteral("Main UPS"));

    // Move it right, then delete the other one.
    // The menu buttons carry the style sheet's name "left-aligned"; the edit button is the third.
    const QList<QPushButton *> menu = m_objects->wdgDevices->findChildren<QPushButton *>(QStringLiteral("left-aligned"));
    QCOMPARE(menu.size(), 3);
    QCOMPARE(menu.at(2)->text(), QStringLiteral("&Edit list..."));
    menu.at(2)->click();
    QCOMPARE(menu.at(2)->text(), QStringLiteral("&Hide options"));
    QVERIFY(!button("btMoveLeft")->isEnabled());
    button("btMoveRight")->click();
    QCOMPARE(m_questions.last(), QStringLiteral("Move Main UPS (address 1) one place to the right?"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(model->currentAddress(), 1);
    QVERIFY(button("btMoveLeft")->isEnabled());
    view->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(2, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    QCOMPARE(model->currentAddress(), 5);
    // Delete asks first, naming the device; cancelled, the list stays as it is.
    m_answer = false;
    button("btDelete")->click();
    QCOMPARE(m_questions.last(), QStringLiteral("Remove Device 5 (address 5) from the device list? It is no longer "
                                                "polled; its log records stay."));
    QCOMPARE(model->columnCount(), 2);
    m_answer = true;
    button("btDelete")->click();
    QCOMPARE(model->columnCount(), 1);
    QCOMPARE(model->currentAddress(), 1);

    button("btConnect")->click();
    QCOMPARE(button("btConnect")->text(), QStringLiteral("Disconnecting..."));
    // The search's summary may still be read first.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Disconnected"), 8000);
    QTRY_COMPARE(picture(), QStringLiteral(":/res/bigGray.png"));
    QVERIFY(!m_objects->timeManager->isActive());
    QVERIFY(!button("btSearch")->isEnabled());

    // Another start finds the list as it was left.
    m_objects.reset();
    build();
    QCOMPARE(m_objects->deviceModel->columnCount(), 1);
    QCOMPARE(m_objects->deviceModel->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(m_objects->deviceModel->index(1, 0).data().toString(), QStringLiteral("Main UPS"));
}

void TstShell::searchCanBeCancelled()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    m_objects->deviceModel->addDevice(3, QStringLiteral("Listed"));
    m_objects->wdgConnection->setPort(simulator.port());
    button("btConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button("btSearch")->isEnabled(), 5000);
    child<QSpinBox>(m_objects->mainWindow, "numSearchBegin")->setValue(1);
    child<QSpinBox>(m_objects->mainWindow, "numSearchEnd")->setValue(247);
    button("btSearch")->click();
    auto *progress = child<QProgressBar>(m_objects->mainWindow, "pbSearch");
    QCOMPARE(progress->maximum(), 246);
    // Unit 1 has answered; the silent addresses after it would take two minutes.
    QTRY_COMPARE_WITH_TIMEOUT(m_objects->deviceModel->columnCount(), 2, 30000);
    button("btSearch")->click();
    QTRY_COMPARE_WITH_TIMEOUT(button("btSearch")->text(), QStringLiteral("Search cancelled"), 5000);
    QVERIFY(progress->value() < 246);
    QCOMPARE(status(), QStringLiteral("Search cancelled after %1 of 246 addresses. Found 1 device at 1; 1 listed "
                                      "address skipped")
                           .arg(progress->value()));
    QTRY_COMPARE_WITH_TIMEOUT(button("btSearch")->text(), QStringLiteral("&Search"), 5000);
    QVERIFY(button("btSearch")->isEnabled());
    // The addresses after the cancel were never probed.
    QCOMPARE(simulator.count("rx f7 04 75 80 00 01"), 0);
}

void TstShell::listEditsAreToldAndFreeAddressesOffered()
{
    MwDesktop *window = m_objects->mainWindow;
    DeviceModel *model = m_objects->deviceModel;
    QSignalSpy told(m_objects->messageHandler, &MessageHandler::messageAdded);
    const auto last = [&told] { return told.isEmpty() ? QString() : told.last().at(0).toString(); };
    auto *address = child<QSpinBox>(window, "numAddress");
    auto *name = child<QLineEdit>(window, "edName");
    QCOMPARE(address->value(), 1);
    QCOMPARE(name->text(), QStringLiteral("Device 1"));

    button("btAdd")->click();
    QCOMPARE(last(), QStringLiteral("Device 1 (address 1) added to the device list"));
    // The next free address is offered, with its name.
    QCOMPARE(address->value(), 2);
    QCOMPARE(name->text(), QStringLiteral("Device 2"));
    address->setValue(3);
    button("btAdd")->click();
    QCOMPARE(address->value(), 2);
    button("btAdd")->click();
    QCOMPARE(address->value(), 4);
    QCOMPARE(model->columnCount(), 3);
    // A unit added at the end of a long strip is scrolled into sight.
    auto *strip = child<DeviceTableView>(window, "tvDevices");
    for (int more = 0; more < 12; ++more)
        button("btAdd")->click();
    const int lastColumn = model->columnCount() - 1;
    const QRect shown = strip->visualRect(model->index(0, lastColumn));
    QVERIFY2(strip->viewport()->rect().contains(shown.center()),
             qPrintable(QStringLiteral("%1,%2 in %3 wide").arg(shown.x()).arg(shown.width()).arg(strip->viewport()->width())));
    for (int column = model->columnCount() - 1; column >= 3; --column)
        model->removeDevice(column);

    // Rename from the edit page: the selected device's name is edited in place.
    // The menu buttons carry the style sheet's name "left-aligned"; the edit button is the third.
    m_objects->wdgDevices->findChildren<QPushButton *>(QStringLiteral("left-aligned")).at(2)->click();
    QVERIFY(button("btRename")->isEnabled());
    button("btRename")->click();
    auto *editor = child<DeviceTableView>(window, "tvDevices")->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Main"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(last(), QStringLiteral("Device at address 1 renamed from \"Device 1\" to \"Main\""));

    // The identity from the edit page: Save only while every part can be kept; shown in the strip's tool tip.
    button("btIdentity")->click();
    auto *dialog = window->findChild<DlgDeviceIdentity *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QPushButton *save = dialog->findChild<QDialogButtonBox *>("bbButtons")->button(QDialogButtonBox::Save);
    QTest::keyClicks(dialog->findChild<QLineEdit *>("leManufacturer"), QStringLiteral("Mirrox"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>("leSerial"), QStringLiteral("AB123"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>("leBatteryDate"), QStringLiteral("2024-13-01"));
    QVERIFY(!save->isEnabled());
    QVERIFY(dialog->findChild<QLabel *>("stProblem")->text().contains(QLatin1String("YYYY-MM-DD")));
    dialog->findChild<QLineEdit *>("leBatteryDate")->setText(QStringLiteral("2024-12-01"));
    QVERIFY(save->isEnabled());
    save->click();
    QTRY_COMPARE(last(), QStringLiteral("Identity of Main (address 1) saved"));
    QCOMPARE(model->deviceByAddress(1)->identity().value(DeviceIdentity::Field::Serial), QStringLiteral("AB123"));
    QVERIFY(model->index(0, 0).data(Qt::ToolTipRole).toString().contains(QLatin1String("Batteries installed: 2024-12-01")));

    button("btMoveRight")->click();
    QCOMPARE(last(), QStringLiteral("Main (address 1) moved one place to the right"));
    button("btDelete")->click();
    QCOMPARE(last(), QStringLiteral("Main (address 1) removed from the device list"));
    QCOMPARE(model->columnCount(), 2);
    // Its address is free again.
    QCOMPARE(address->value(), 1);
}

void TstShell::failedOpenIsReported()
{
    auto *port = child<QComboBox>(m_objects->mainWindow, "cbComUsbPort");
    port->setEditText(QStringLiteral("/dev/vantrel-no-such-port"));
    // The error stays readable for its time (five seconds in the program, shortened here), then the stable text
    // returns.
    const int readable = 600;
    m_objects->messageHandler->setErrorDelay(readable);
    const auto restore = qScopeGuard([this] { m_objects->messageHandler->setErrorDelay(5000); });
    button("btConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("Can't open /dev/vantrel-no-such-port (9600)")), 5000);
    QCOMPARE(child<QLabel>(m_objects->mainWindow, "connState")->styleSheet(), QStringLiteral("background: #FFDDDD"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Disconnected"), readable + 5000);
    QVERIFY(button("btConnect")->isEnabled());
    QVERIFY(port->isEnabled());
}

void TstShell::stableNamesAreOffered()
{
    // A folder like udev's by-id one, with a name that leads to the simulator's port.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir byId;
    const QString stable = byId.filePath(QStringLiteral("usb-Vantrel_UPS_bus_A1B2C3-if00-port0"));
    QVERIFY(QFile::link(simulator.port(), stable));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), byId.filePath(QStringLiteral("usb-Other_adapter-if00"))));
    m_objects->wdgConnection->setStableNameFolder(byId.path());
    button("btUpdateList")->click();
    auto *port = child<QComboBox>(m_objects->mainWindow, "cbComUsbPort");
    QStringList offered;
    for (int i = 0; i < port->count(); ++i)
        offered << port->itemText(i);
    QVERIFY2(offered.contains(stable) && offered.contains(byId.filePath(QStringLiteral("usb-Other_adapter-if00"))),
             qPrintable(offered.join(QLatin1Char(' '))));
    // The kernel's names come first, the stable ones after them.
    QVERIFY(offered.indexOf(stable) >= offered.size() - 2);

    // A stable name opens the port it leads to.
    port->setCurrentIndex(offered.indexOf(stable));
    // Names are shown whole: a udev name in the field at the window's least width, any in the list and the
    // tool tips.
    m_objects->mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_objects->mainWindow));
    m_objects->mainWindow->resize(m_objects->mainWindow->minimumSize());
    // Too long for the field at the window's least width, a name keeps both ends, its tail not alone.
    const auto *field = qobject_cast<ElidingLineEdit *>(port->lineEdit());
    QVERIFY(field);
    QVERIFY(!field->hasFocus());
    const QString shown = field->displayedText();
    QVERIFY2(shown.startsWith(QStringLiteral("/")) && shown.endsWith(QStringLiteral("if00-port0"))
                 && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QVERIFY(port->fontMetrics().horizontalAdvance(shown) <= field->contentsRect().width());
    // Edited, it is whole again; what is opened is the whole name either way.
    port->lineEdit()->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->displayedText(), stable);
    QCOMPARE(port->currentText(), stable);
    port->clearFocus();
    QVERIFY(port->toolTip().startsWith(stable + QStringLiteral("\n")));
    QCOMPARE(port->itemData(offered.indexOf(stable), Qt::ToolTipRole).toString(), stable);
    // The open list is as wide as the longest name, but for half the screen; beyond, it cuts in the middle too.
    QCOMPARE(port->view()->minimumWidth(),
             qMin(port->fontMetrics().horizontalAdvance(stable) + 4 * port->fontMetrics().averageCharWidth(),
                  port->screen()->availableGeometry().width() / 2));
    QCOMPARE(port->view()->textElideMode(), Qt::ElideMiddle);
    button("btConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->wdgConnection->isOpen(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Connected to %1").arg(stable), 5000);
    button("btConnect")->click();
    QTRY_VERIFY(!m_objects->wdgConnection->isOpen());
}

void TstShell::styleSheetColours()
{
    QFile file(QStringLiteral(":/res/style.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (int placeholder = 1; placeholder <= 6; ++placeholder)
        QVERIFY(text.contains(QStringLiteral("%%1").arg(placeholder)));
    QVERIFY(!text.contains(QStringLiteral("%7")));
    QVERIFY(!text.contains(QStringLiteral("#007ACC"), Qt::CaseInsensitive));
    m_objects->applyStyleSheet();
    const QString applied = m_objects->mainWindow->styleSheet();
    QVERIFY(!applied.contains(QLatin1Char('%')));
    // The dark accent stands only where the sixth placeholder stood: in hover and focus rules.
    for (const QString &rule : applied.split(QLatin1Char('}'))) {
        if (rule.contains(QStringLiteral("#007ACC")))
            QVERIFY2(rule.contains(QStringLiteral(":hover")) || rule.contains(QStringLiteral(":focus")),
                     qPrintable(rule));
    }
    QCOMPARE(applied.count(QStringLiteral("#007ACC")), text.count(QStringLiteral("%6")));
    QVERIFY(qApp->styleSheet().isEmpty());
}

// Under the program's style, whose table cells are padded, the log pages' date pickers ask for room enough for the
// navigation bar and all seven rows of the month at their smallest.
void TstShell::datePickersShowTheWholeMonth()
{
    m_objects->applyStyleSheet();
    auto *date = m_objects->mainWindow->findChild<WdgEventLog *>()->findChild<QDateEdit *>(QStringLiteral("dateMin"));
    QVERIFY(date);
    QCalendarWidget *calendar = date->calendarWidget();
    QWidget *popup = calendar->window();
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    auto *view = calendar->findChild<QTableView *>();
    auto *navigation = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    QVERIFY(view && navigation);
    QCOMPARE(view->model()->rowCount(), 7);
    const int needed = navigation->sizeHint().height() + 2 * view->frameWidth()
                       + view->model()->rowCount() * view->verticalHeader()->minimumSectionSize();
    QVERIFY2(calendar->minimumHeight() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(calendar->minimumHeight()).arg(needed)));
    // And the popup shows them.
    const int last = view->model()->rowCount() - 1;
    QVERIFY(view->rowViewportPosition(last) + view->rowHeight(last) <= view->viewport()->height());
    popup->hide();
}

void TstShell::baudRateKeptAcrossStarts()
{
    auto *baud = child<QComboBox>(m_objects->mainWindow, "cbBaudRate");
    QCOMPARE(baud->count(), 3);
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QCOMPARE(baud->itemData(0, Qt::UserRole).toInt(), 2400);
    baud->setCurrentIndex(1);
    m_objects.reset();
    build();
    QCOMPARE(child<QComboBox>(m_objects->mainWindow, "cbBaudRate")->currentText(), QStringLiteral("4800"));

    // An index the list does not have (a hand-edited or damaged file) falls back to 9600.
    m_objects.reset();
    {
        QSettings config(m_dir->filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        config.setValue(QStringLiteral("Connection/BaudRateIndex"), 7);
    }
    build();
    QCOMPARE(child<QComboBox>(m_objects->mainWindow, "cbBaudRate")->currentText(), QStringLiteral("9600"));
    // The file keeps what was written there until the operator chooses a rate.
    m_objects.reset();
    QCOMPARE(QSettings(m_dir->filePath(QStringLiteral("config.ini")), QSettings::IniFormat)
                 .value(QStringLiteral("Connection/BaudRateIndex"))
                 .toInt(),
             7);
    build();
}

void TstShell::optionPagesAndPencil()
{
    WdgDevices *panel = m_objects->wdgDevices;
    const QList<QPushButton *> menu = panel->findChildren<QPushButton *>(QStringLiteral("left-aligned"));
    QCOMPARE(menu.size(), 3);
    auto *options = panel->findChild<QWidget *>(QStringLiteral("swMenu"));
    QVERIFY(!options->isVisible());
    menu.at(0)->click();
    QVERIFY(options->isVisible());
    QCOMPARE(menu.at(0)->text(), QStringLiteral("&Hide options"));
    menu.at(2)->click();
    QCOMPARE(menu.at(0)->text(), QStringLiteral("Search de&vices..."));
    QCOMPARE(menu.at(2)->text(), QStringLiteral("&Hide options"));
    menu.at(2)->click();
    QVERIFY(!options->isVisible());
    QCOMPARE(menu.at(2)->text(), QStringLiteral("&Edit list..."));

    // The search range covers every unit address at first, and keeps its ends in order.
    auto *begin = child<QSpinBox>(panel, "numSearchBegin");
    auto *end = child<QSpinBox>(panel, "numSearchEnd");
    QCOMPARE(begin->value(), 1);
    QCOMPARE(end->value(), 247);
    end->setValue(5);
    begin->setValue(10);
    emit begin->editingFinished();
    QCOMPARE(end->value(), 10);
    end->setValue(3);
    emit end->editingFinished();
    QCOMPARE(begin->value(), 3);

    // Adding the first device by hand selects it; the pencil follows the mouse over the name row only.
    menu.at(1)->click();
    child<QPushButton>(panel, "btAdd")->click();
    DeviceModel *model = m_objects->deviceModel;
    QCOMPARE(model->columnCount(), 1);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Device 1"));
    // The suggested name follows the address; a listed address is renamed only when the operator says so.
    auto *address = child<QSpinBox>(panel, "numAddress");
    auto *name = child<QLineEdit>(panel, "edName");
    address->setValue(4);
    QCOMPARE(name->text(), QStringLiteral("Device 4"));
    address->setValue(1);
    name->setText(QStringLiteral("Main"));
    m_answer = false;
    child<QPushButton>(panel, "btAdd")->click();
    QCOMPARE(m_questions.last(), QStringLiteral("Address 1 is already listed as \"Device 1\". Rename it to \"Main\"?"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Device 1"));
    m_answer = true;
    child<QPushButton>(panel, "btAdd")->click();
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Main"));
    QCOMPARE(model->columnCount(), 1);
    auto *view = child<DeviceTableView>(panel, "tvDevices");
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3);
    auto *delegate = qobject_cast<DeviceItemDelegate *>(view->itemDelegateForRow(1));
    QVERIFY(delegate);
    QVERIFY(view->viewport()->hasMouseTracking());
    const auto moveTo = [view](const QPoint &position) {
        QMouseEvent move(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    moveTo(view->visualRect(model->index(1, 0)).center());
    QCOMPARE(delegate->hoverColumn(), 0);
    moveTo(view->visualRect(model->index(2, 0)).center());
    QCOMPARE(delegate->hoverColumn(), -1);
    moveTo(view->visualRect(model->index(1, 0)).center());
    moveTo(QPoint(view->viewport()->width() - 2, 5)); // right of the last column
    QCOMPARE(delegate->hoverColumn(), -1);
    // Leaving the strip takes the pencil away.
    moveTo(view->visualRect(model->index(1, 0)).center());
    QCOMPARE(delegate->hoverColumn(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leave);
    QCOMPARE(delegate->hoverColumn(), -1);
}

void TstShell::pageFailuresReachTheStatusLine()
{
    auto *settings = m_objects->mainWindow->findChild<WdgSettings *>();
    QVERIFY(settings);
    emit settings->failureReported(-1, QStringLiteral("Main (address 1), Parallel id not written: clear queue"));
    QCOMPARE(status(), QStringLiteral("Main (address 1), Parallel id not written: clear queue"));
    QCOMPARE(child<QLabel>(m_objects->mainWindow, "connState")->styleSheet(), QStringLiteral("background: #FFDDDD"));
}

void TstShell::historyAlarmOpensItsRecord()
{
    // Three events; the Event Log page filtered to another unit, the History page in front.
    EventLogModel *events = m_objects->coreManager->eventLogModel();
    QTRY_VERIFY(!events->isLoading());
    const int first = events->records().count();
    for (int i = 0; i < 3; ++i)
        events->append(EventLogRecord(QDateTime::currentDateTime().addSecs(i - 60), quint8(1 + i), LogEvent(50), 1), true);
    auto *eventLog = m_objects->mainWindow->findChild<WdgEventLog *>();
    auto *history = m_objects->mainWindow->findChild<WdgHistory *>();
    auto *tabs = m_objects->mainWindow->findChild<QTabWidget *>();
    eventLog->filterModel()->setFilter([] {
        LogFilter filter;
        filter.setAddress(3);
        return filter;
    }());
    QTRY_VERIFY(!eventLog->filterModel()->isFiltering());
    tabs->setCurrentIndex(tabs->indexOf(history));
    emit history->alarmChosen(first + 1);
    QCOMPARE(tabs->currentWidget(), static_cast<QWidget *>(eventLog));
    // The filter that hid it is gone, and the record is the one selected.
    auto *table = eventLog->findChild<QTableView *>(QStringLiteral("tvLog"));
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().sibling(selected.first().row(), 1).data().toString(), QStringLiteral("2"));
}

void TstShell::dataFolderIsWhereFilesAreLookedFor()
{
    // The objects were given a data folder of their own, as --data-dir does.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    button("btShowFolder")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), m_dir->path());

    const QList<QPushButton *> exports = m_objects->mainWindow->findChildren<QPushButton *>(QStringLiteral("btExport"));
    QCOMPARE(exports.size(), 2);
    for (QPushButton *exportButton : exports) {
        // Not while the log is being loaded.
        QTRY_VERIFY(exportButton->isEnabled());
        QString shownFolder;
        QTimer::singleShot(0, this, [&shownFolder] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        exportButton->click();
        QCOMPARE(shownFolder, QDir(m_dir->path()).absolutePath());
    }
}

void TstShell::portConnectedLastIsOfferedAndSilenceTold()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    // Unit 5 is listed but not on the line.
    m_objects->deviceModel->addDevice(5, QStringLiteral("Plant"));
    m_objects->busSession->setPollingInterval(300);
    m_objects->wdgConnection->setPort(simulator.port());
    button("btConnect")->click();
    const QString connected = QStringLiteral("Connected to %1").arg(simulator.port());
    QTRY_COMPARE_WITH_TIMEOUT(status(), connected, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(status(), connected + QStringLiteral(" — no device answers"), 10000);
    m_objects->deviceModel->addDevice(1, QStringLiteral("Main"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), connected, 10000);

    // The next start offers the port connected last.
    m_objects.reset();
    build();
    QCOMPARE(child<QComboBox>(m_objects->mainWindow, "cbComUsbPort")->currentText(), simulator.port());
}

void TstShell::gatewayTypedIntoThePortBox()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--modbus-tcp"),
                            QStringLiteral("127.0.0.1:0")});
    QVERIFY(simulator.start());
    m_objects->deviceModel->addDevice(1, QStringLiteral("Main"));
    auto *port = child<QComboBox>(m_objects->mainWindow, "cbComUsbPort");
    port->setEditText(simulator.modbusTcpPort());
    button("btConnect")->click();
    const QString connected = QStringLiteral("Connected to %1").arg(simulator.modbusTcpPort());
    QTRY_COMPARE_WITH_TIMEOUT(status(), connected, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->deviceModel->device(0)->isOnline(), 10000);
    button("btConnect")->click();
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Disconnected"), 5000);

    // Kept in the list beside the serial ports, across an update of the list and a new start.
    button("btUpdateList")->click();
    QVERIFY(port->findText(simulator.modbusTcpPort()) >= 0);
    m_objects.reset();
    build();
    port = child<QComboBox>(m_objects->mainWindow, "cbComUsbPort");
    QCOMPARE(port->currentText(), simulator.modbusTcpPort());
    button("btUpdateList")->click();
    QVERIFY(port->findText(simulator.modbusTcpPort()) >= 0);
}

QTEST_MAIN(TstShell)
#include "tst_Shell.moc"
