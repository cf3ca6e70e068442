#include "modbus/UpsSimulator.h"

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

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    QTabWidget *tabs() const { return m_objects->mainWindow->findChild<QTabWidget *>(); }
    void setLevel(AccessLevel level);
    // What does not fit on each tab, each line prefixed with where it was seen.
    QStringList clippedOnEveryTab(const QString &where);
    // The button with the caption among the widget's children (some share the style sheet's object name).
    static QPushButton *button(QWidget *parent, const QString &caption);
    void waitForData();
    // Fails with every clipped text listed (a failure message alone would be cut short).
    static void report(const QStringList &found);

    std::unique_ptr<UpsSimulator> m_simulator;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApplicationObjects> m_objects;
};

void TstClippedTexts::initTestCase()
{
    // The English texts, as the program shows them, not the source keys.
    QCOMPARE(Translations::Install(*QCoreApplication::instance(), QStringLiteral("en_US")).size(), 2);
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
    QFile::remove(EventLogModel::DefaultPath());
    QFile::remove(ParameterLogModel::DefaultPath());
    m_simulator = std::make_unique<UpsSimulator>(QStringList{QStringLiteral("--units"), QStringLiteral("1,2,3"),
                                                             QStringLiteral("--scenario"), QStringLiteral("fan-fault@2"),
                                                             QStringLiteral("--scenario"),
                                                             QStringLiteral("mains-failure=3@3")});
    QVERIFY(m_simulator->start());
    m_dir = std::make_unique<QTemporaryDir>();
    {
        QFile config(m_dir->filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Devices]\nDeviceVector=1, Server room, 2, Plant floor, 3, Reserve\n");
    }
    m_objects = std::make_unique<ApplicationObjects>(m_dir->path());
    // Rows sooner than any offered period would give them.
    m_objects->coreManager->setLoggingPeriod(1000);
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_objects->applyStyleSheet();
    m_objects->mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_objects->mainWindow));
    m_objects->wdgConnection->setPort(m_simulator->port());
    m_objects->wdgConnection->btConnectClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->wdgConnection->isOpen(), 5000);
    m_objects->timeManager->start(700);
    waitForData();
}

void TstClippedTexts::cleanupTestCase()
{
    m_objects.reset();
    m_simulator.reset();
    AccessUtils::MasterPassword.clear();
    AccessUtils::ServicerPassword.clear();
}

void TstClippedTexts::waitForData()
{
    DeviceModel *devices = m_objects->deviceModel;
    QTRY_VERIFY_WITH_TIMEOUT(devices->device(0)->isOnline() && devices->device(1)->isOnline() &&
                                 devices->device(2)->isOnline(),
                             10000);
    // Both logs have rows and the pages their values.
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->coreManager->eventLogModel()->rowCount() > 3, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->coreManager->parameterLogModel()->rowCount() > 3, 15000);
    setLevel(AccessLevel::Servicer);
    for (int tab = 0; tab < tabs()->count(); ++tab)
        tabs()->setCurrentIndex(tab);
    QWidget *window = m_objects->mainWindow;
    const auto filled = [window](const char *name) {
        auto *edit = window->findChild<QLineEdit *>(QLatin1String(name));
        return edit && !edit->text().isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(filled("edOutVoltageA"), 10000);
    auto *capacity = window->findChild<QSpinBox *>(QStringLiteral("numOneBatteryCapacity"));
    QTRY_VERIFY_WITH_TIMEOUT(capacity && capacity->value() > 0, 10000);
}

void TstClippedTexts::setLevel(AccessLevel level)
{
    const QString password = level == AccessLevel::Master ? AccessUtils::MasterPassword : AccessUtils::ServicerPassword;
    m_objects->coreManager->changeAccessLevel(level, password);
    QCOMPARE(m_objects->coreManager->accessLevel(), level);
    // The pages follow the level through a queued signal.
    QTest::qWait(50);
}

QStringList TstClippedTexts::clippedOnEveryTab(const QString &where)
{
    QStringList found;
    for (int tab = 0; tab < tabs()->count(); ++tab) {
        tabs()->setCurrentIndex(tab);
        // Lets the layouts settle and the page show what it holds.
        QTest::qWait(50);
        const QList<ClippedText> clipped = ClippedTextFinder::find(m_objects->mainWindow);
        for (const ClippedText &text : clipped)
            found << QStringLiteral("%1, %2: %3 \"%4\": %5")
                         .arg(where, tabs()->tabText(tab), text.widget, text.text, text.reason);
    }
    return found;
}

QPushButton *TstClippedTexts::button(QWidget *parent, const QString &caption)
{
    for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
        if (candidate->text() == caption)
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
    m_objects->messageHandler->setErrorDelay(3000);
    m_objects->messageHandler->handleError(-1, message);
    auto *status = m_objects->mainWindow->findChild<QLabel *>(QStringLiteral("connState"));
    QTRY_COMPARE(status->text(), message);
    // Wrapped onto more lines, not cut.
    QTRY_VERIFY(status->height() >= 2 * status->fontMetrics().height());
    QStringList found = clippedOnEveryTab(QStringLiteral("long message"));
    QCOMPARE(status->text(), message);
    report(found);
    // The room it took is given back once the message has gone.
    QTRY_VERIFY_WITH_TIMEOUT(status->text() != message, 10000);
    QTRY_COMPARE(m_objects->mainWindow->size(), before);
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
    QStringList found = clippedOnEveryTab(QStringLiteral("longest identity"));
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

QTEST_MAIN(TstClippedTexts)
#include "tst_ClippedTexts.moc"
