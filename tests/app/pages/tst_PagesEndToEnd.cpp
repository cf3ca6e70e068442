/*
 * Drives the program's pages as an operator would, by tabs, clicks and edits, and checks the
 * result both in the widgets and in the frames a simulator received. initTestCase() starts the
 * simulator, builds the object graph on a temporary settings file and waits until both units are
 * online. All tests share these objects, the static passwords, the log models and the simulator's
 * frame counts. They therefore run in their declared order, and a test that raises the access
 * level or selects the other unit puts that back before it ends.
 */
#include "modbus/UpsSimulator.h"

#include "devices/CommandRunner.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "messages/MessageHandler.h"
#include "pages/WdgCharts.h"
#include "pages/WdgControl.h"
#include "pages/WdgEventLog.h"
#include "pages/WdgParameterLog.h"
#include "pages/WdgScheme.h"
#include "pages/WdgSchemePaint.h"
#include "pages/WdgSettings.h"
#include "modbus/KeyUtils.h"
#include "params/GetterSlot.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/AlarmListModel.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/ParameterLogModel.h"
#include "records/XmlExportManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "util/Utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

// The six pages with the whole object graph, against the simulator: two units, unit 2 with a fan fault and
// unit 1 losing its mains every few seconds.
class TstPagesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs the slots in this order, and some rely on it: the control test expects no
    // earlier write to unit 1, and the log tests read rows gathered while the others ran.
    void schemeShowsTheDevice();
    void chartsHoldBothDevices();
    void controlCommandsReachTheDevice();
    void settingsUploadWritesOnlyEdits();
    void workingModeAtServicerLevel();
    void refusedWriteKeepsTheEdit();
    void eventLogFollowsTheMains();
    void parameterLogAtItsPeriod();

private:
    // Finds a page by its type alone, which works as long as the window holds one of each; gives
    // null if there is none.
    template <typename T>
    T *page() const
    {
        return m_objects->mainWindow->findChild<T *>();
    }
    template <typename T>
    T *child(QWidget *parent, const char *name) const
    {
        return parent->findChild<T *>(QLatin1String(name));
    }
    void showTab(const QString &caption);
    // Clicks the device's column in the device strip.
    void selectDevice(int column);

    std::unique_ptr<UpsSimulator> m_simulator;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApplicationObjects> m_objects;
    // Each text the pages asked to have confirmed, in order, with m_confirm as the answer given to
    // it.
    QStringList m_questions;
    bool m_confirm = true;
    const WdgSettings::EditsQuestion m_discardEdits = [](QWidget *, const QString &, bool) {
        return WdgSettings::EditsChoice::Discard;
    };
};

void TstPagesEndToEnd::initTestCase()
{
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
    // Logs left by an earlier run go before the object graph is built. The event log test counts
    // on it: it expects no row dated yesterday.
    QFile::remove(EventLogModel::DefaultPath());
    QFile::remove(ParameterLogModel::DefaultPath());
    // The part after @ is the unit a scenario applies to. Register 40020 is 0x9c54, the battery
    // capacity that refusedWriteKeepsTheEdit() writes to unit 2.
    m_simulator = std::make_unique<UpsSimulator>(QStringList{QStringLiteral("--units"), QStringLiteral("1,2"),
                                                             QStringLiteral("--scenario"), QStringLiteral("fan-fault@2"),
                                                             QStringLiteral("--scenario"),
                                                             QStringLiteral("mains-failure=4@1"),
                                                             // the reserve unit refuses one write of its capacity
                                                             QStringLiteral("--fault"),
                                                             QStringLiteral("exception,unit=2,register=40020")});
    QVERIFY(m_simulator->start());
    m_dir = std::make_unique<QTemporaryDir>();
    {
        // The block closes the file, and so flushes it, before ApplicationObjects reads it.
        QFile config(m_dir->filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Devices]\nDeviceVector=1, Main, 2, Reserve\n");
    }
    m_objects = std::make_unique<ApplicationObjects>(m_dir->path());
    // A row a second, sooner than any period the page offers.
    m_objects->coreManager->setLoggingPeriod(1000);
    m_objects->mainWindow->show();
    // Stands in for the modal dialog. It reads m_confirm at the time of the question, so a test
    // can switch between refusing and agreeing without setting it again.
    const Confirmation recorded = [this](QWidget *, const QString &, const QString &text) {
        m_questions << text;
        return m_confirm;
    };
    page<WdgControl>()->setConfirmation(recorded);
    page<WdgSettings>()->setConfirmation(recorded);
    // A test that stops half-way must not leave a modal question for the next one.
    page<WdgSettings>()->setEditsQuestion(m_discardEdits);
    // The port is known only once the simulator has started, so it is set here and not in the
    // settings file.
    m_objects->wdgConnection->setPort(m_simulator->port());
    m_objects->wdgConnection->btConnectClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->wdgConnection->isOpen(), 5000);
    // Poll faster than the program does, so that the test does not wait for 5 s ticks.
    m_objects->timeManager->start(700);
    QTRY_VERIFY_WITH_TIMEOUT(m_objects->deviceModel->device(0)->isOnline() && m_objects->deviceModel->device(1)->isOnline(),
                             10000);
}

void TstPagesEndToEnd::cleanupTestCase()
{
    // The program goes before the simulator, so it never polls a port whose other end is gone.
    m_objects.reset();
    m_simulator.reset();
    // Even when a test stopped before lowering the level again.
    AccessUtils::MasterPassword.clear();
    // Static, so they would outlive the objects just destroyed.
    AccessUtils::ServicerPassword.clear();
}

void TstPagesEndToEnd::showTab(const QString &caption)
{
    auto *tabs = m_objects->mainWindow->findChild<QTabWidget *>();
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    }
}

void TstPagesEndToEnd::selectDevice(int column)
{
    // Looked up by object name, as the window may hold more than one item view.
    auto *view = m_objects->mainWindow->findChild<QAbstractItemView *>(QStringLiteral("tvDevices"));
    // Units are columns here, so column 0 is unit 1 and column 1 is unit 2. The rectangle is in
    // viewport coordinates, which is why the click goes to the viewport and not to the view.
    const QRect cell = view->visualRect(m_objects->deviceModel->index(1, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void TstPagesEndToEnd::schemeShowsTheDevice()
{
    showTab(QStringLiteral("Scheme"));
    auto *scheme = page<WdgScheme>();
    // Looks the field up anew on each call, so a retried condition sees its present text.
    const auto text = [&](const char *name) { return child<QLineEdit>(scheme, name)->text(); };
    QTRY_VERIFY_WITH_TIMEOUT(!text("edOutVoltageA").isEmpty() && !text("edDcInputVoltage").isEmpty(), 10000);
    QVERIFY(text("edOutVoltageA").toDouble() > 220 && text("edOutVoltageA").toDouble() < 240);
    QVERIFY(text("edOutFrequency").toDouble() > 49.5);
    QVERIFY(!text("edChargeLevel").isEmpty());
    QVERIFY(text("edBackupTime").toInt() > 0);
    // The mains of unit 1 come and go: the diagram follows its state.
    auto *paint = scheme->findChild<WdgSchemePaint *>();
    // Discharge is awaited first, then a return to Source or Charge. In this order the two waits
    // prove a full change, whichever state the unit was in at the start.
    QTRY_COMPARE_WITH_TIMEOUT(paint->mode(), quint8(WdgSchemePaint::Discharge), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(paint->mode() == WdgSchemePaint::Source || paint->mode() == WdgSchemePaint::Charge, 15000);
    // The DC input voltage is the battery voltage times the battery count (32 in the simulator).
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(text("edDcInputVoltage").toDouble() - text("edAccVoltage").toDouble() * 32) < 4,
                             5000);

    // The reserve unit's fan fault shows in its alarm list.
    selectDevice(1);
    QCOMPARE(m_objects->deviceModel->currentAddress(), 2);
    // One row, and it is the fault given to unit 2 alone by the fan-fault scenario.
    QTRY_COMPARE_WITH_TIMEOUT(scheme->alarmModel()->rowCount(), 1, 10000);
    QCOMPARE(scheme->alarmModel()->index(0, 0).data().toString(), QStringLiteral("FanFault"));
    // Later tests expect unit 1 to be the current one.
    selectDevice(0);
    QCOMPARE(m_objects->deviceModel->currentAddress(), 1);
}

void TstPagesEndToEnd::chartsHoldBothDevices()
{
    auto *charts = page<WdgCharts>();
    // Graphs are kept for each address, and unit 2 gets its own although it is not the selected
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(!charts->graphs(charts->inputPlot(), 1).isEmpty() &&
                                 !charts->graphs(charts->inputPlot(), 2).isEmpty(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(charts->graphs(charts->outputPlot(), 2).at(0)->data()->size() >= 1, 10000);
    QCOMPARE(m_objects->deviceModel->currentAddress(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(charts->graphs(charts->outputPlot(), 1).at(0)->visible(), 10000);
    // Only the current unit's curve is drawn; the other one keeps its data but stays hidden.
    QVERIFY(!charts->graphs(charts->outputPlot(), 2).at(0)->visible());
}

void TstPagesEndToEnd::controlCommandsReachTheDevice()
{
    showTab(QStringLiteral("Control"));
    auto *control = page<WdgControl>();
    auto *invertor = child<QPushButton>(control, "btInvertorTurn");
    // The button's caption follows the state read from the unit, so waiting for it also waits for
    // the first reading.
    QTRY_VERIFY_WITH_TIMEOUT(invertor->isEnabled() && invertor->text() == QStringLiteral("Turn off invertor"), 10000);
    QCOMPARE(child<QLabel>(control, "stCurrentDevice")->text(), QStringLiteral("Device: Main (address 1)"));
    // Cancelled: nothing reaches the device.
    m_confirm = false;
    invertor->click();
    QCOMPARE(m_questions.last(), QStringLiteral("Turn off the inverter of Main (address 1)? Its load loses the "
                                                "inverter's supply."));
    // The bus went on with later exchanges; a command would have gone first.
    const int reads = m_simulator->count("rx 01 04");
    // A command not being sent can't be awaited directly. One further read proves that the bus
    // moved on, and then the count of writes must still be zero.
    QTRY_VERIFY_WITH_TIMEOUT(m_simulator->count("rx 01 04") > reads, 10000);
    QCOMPARE(m_simulator->count("rx 01 06"), 0);
    m_confirm = true;
    invertor->click();
    // Register 0x4e21 switches the inverter off and 0x4e20, used below, switches it on; the value
    // is 1 for both.
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 4e 21 00 01"), 1, 5000);
    // The caption turns only when the unit reports its new state; clicking before that would send
    // the wrong command.
    QTRY_COMPARE_WITH_TIMEOUT(invertor->text(), QStringLiteral("Turn on invertor"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(invertor->isEnabled(), 5000);
    invertor->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 4e 20 00 01"), 1, 5000);

    child<QSpinBox>(control, "numTestDuration")->setValue(30);
    auto *test = child<QPushButton>(control, "btStartTest");
    QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 5000);
    test->click();
    // 0x1e is the 30 set as the duration, written to 0x4e22.
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 4e 22 00 1e"), 1, 5000);
    // While the test runs (and the mains are up) the button stops it with zero seconds.
    QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled() && test->text() == QStringLiteral("Stop battery test"), 15000);
    test->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 4e 22 00 00"), 1, 5000);
}

void TstPagesEndToEnd::settingsUploadWritesOnlyEdits()
{
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    showTab(QStringLiteral("Settings"));
    auto *settings = page<WdgSettings>();
    auto *capacity = child<QSpinBox>(settings, "numOneBatteryCapacity");
    auto *levels = child<QComboBox>(settings, "cbDesiredLevel");
    auto *password = child<QLineEdit>(settings, "edPassword");
    // isVisible() is true only if every parent is shown as well, so the Settings tab has to be in
    // front for this check and those after it to mean anything.
    QVERIFY(!capacity->isVisible());
    levels->setCurrentIndex(1);
    // A wrong password, though the right one begins with it: the level stays User and the setting
    // stays hidden.
    password->setText(QStringLiteral("master"));
    child<QPushButton>(settings, "btAccess")->click();
    QCOMPARE(m_objects->coreManager->accessLevel(), AccessLevel::User);
    QVERIFY(!capacity->isVisible());
    password->setText(QStringLiteral("master123456"));
    child<QPushButton>(settings, "btAccess")->click();
    QCOMPARE(m_objects->coreManager->accessLevel(), AccessLevel::Master);
    QVERIFY(capacity->isVisible());

    // Waits for the unit's own value, so that the edit starts from a known 100.
    QTRY_COMPARE_WITH_TIMEOUT(capacity->value(), 100, 10000);
    auto *send = child<QPushButton>(settings, "btSend");
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);
    // The control test has already written to unit 1, so writes are counted from here.
    const int writesBefore = m_simulator->count("rx 01 06");
    capacity->setValue(120);
    // QSpinBox does not emit editingFinished for a value set in code, only when a user ends the
    // entry, so the test emits it.
    emit capacity->editingFinished();
    send->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 9c 54 00 78"), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 5000);
    // Exactly one more write: of all the settings on the page only the edited one was sent. 0x78
    // in the frame above is 120.
    QCOMPARE(m_simulator->count("rx 01 06"), writesBefore + 1);

    // An edit not sent is discarded back to the device's value; a download reads every setting again.
    capacity->setValue(130);
    emit capacity->editingFinished();
    child<QPushButton>(settings, "btDiscard")->click();
    // Back to 120 and not to 100, as the first upload has changed what the unit holds.
    QCOMPARE(capacity->value(), 120);
    // Function 03 reads holding registers; the text stops after 9c, so it matches a read of any
    // register from 0x9c00 to 0x9cff.
    const int readsBefore = m_simulator->count("rx 01 03 9c");
    child<QPushButton>(settings, "btReceive")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_simulator->count("rx 01 03 9c") > readsBefore, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 5000);
    QCOMPARE(capacity->value(), 120);
    // Neither the discard nor the download may write.
    QCOMPARE(m_simulator->count("rx 01 06"), writesBefore + 1);
}

void TstPagesEndToEnd::workingModeAtServicerLevel()
{
    showTab(QStringLiteral("Control"));
    auto *control = page<WdgControl>();
    auto *button = child<QPushButton>(control, "btWorkingMode");
    // isHidden() tells whether the button itself was hidden, whatever its parents do, so the check
    // is about the access level alone.
    QVERIFY(button->isHidden());
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_objects->coreManager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    QVERIFY(!button->isHidden());
    // The fifth index goes out as the value 5 in register 0x9c43 below.
    child<QComboBox>(control, "cbWorkingMode")->setCurrentIndex(5);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    // Set up before the click, or an early end of the command could be missed.
    QSignalSpy finished(m_objects->commandRunner, &CommandRunner::finished);
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 01 06 9c 43 00 05"), 1, 5000);
    // The unit reads back the mode asked for: carried out, told, and logged with the level it was given at.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
    QCOMPARE(finished.first().at(2).value<quint8>(), quint8(EventStatus::CommandCarriedOut));
    QCOMPARE(m_objects->messageHandler->shownText().isEmpty(), false);
    EventLogModel *log = m_objects->coreManager->eventLogModel();
    QStringList commands;
    // The newest row comes first, so each match is put in front and the list reads in order of
    // time: sent, then carried out. The search stops at two, which leaves older commands out.
    for (int row = 0; row < log->rowCount() && commands.size() < 2; ++row) {
        if (log->index(row, 2).data().toString() == QStringLiteral("CMD_WorkingMode"))
            commands.prepend(log->index(row, 3).data().toString());
    }
    QCOMPARE(commands, QStringList({QStringLiteral("Sent (Servicer)"), QStringLiteral("Carried out (Servicer)")}));
    // Lowering the level must hide the button again, and the tests that follow start as User.
    m_objects->coreManager->changeAccessLevel(AccessLevel::User, QString());
    QVERIFY(button->isHidden());
    AccessUtils::ServicerPassword.clear();
    AccessUtils::MasterPassword.clear();
}

void TstPagesEndToEnd::refusedWriteKeepsTheEdit()
{
    // Starts before the upload so that the refusal, whenever it comes, is recorded.
    QSignalSpy messages(m_objects->messageHandler, &MessageHandler::messageAdded);
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_objects->coreManager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    showTab(QStringLiteral("Settings"));
    selectDevice(1);
    QCOMPARE(m_objects->deviceModel->currentAddress(), 2);
    auto *settings = page<WdgSettings>();
    QCOMPARE(child<QLabel>(settings, "stCurrentDevice")->text(), QStringLiteral("Device: Reserve (address 2)"));
    // The advanced box shows what the unit holds.
    QTRY_COMPARE_WITH_TIMEOUT(child<QComboBox>(settings, "cbBypassVoltageLowLimit")->currentText(),
                              QStringLiteral("-20 %"), 10000);
    QCOMPARE(child<QComboBox>(settings, "cbBypassVoltageHighLimit")->currentText(), QStringLiteral("15 %"));
    QCOMPARE(child<QComboBox>(settings, "cbBypassFrequencyRange")->currentText(), QStringLiteral("2 %"));

    auto *capacity = child<QSpinBox>(settings, "numOneBatteryCapacity");
    auto *send = child<QPushButton>(settings, "btSend");
    QTRY_COMPARE_WITH_TIMEOUT(capacity->value(), 100, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 10000);
    capacity->setValue(150);
    emit capacity->editingFinished();
    send->click();
    // The question is asked within the click, so it can be checked at once. It gives the old value
    // and the new one.
    QVERIFY(m_questions.last().contains(QStringLiteral("Capacity of one battery, Ah: 100 \u2192 150")));
    // 0x96 is 150. The frame does reach unit 2; it is the unit that refuses it.
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->count("rx 02 06 9c 54 00 96"), 1, 5000);
    // Told as an error on the status line, behind whatever it is still showing.
    const auto told = [&messages] {
        for (const QList<QVariant> &message : messages) {
            // The error quotes the start of the reply: unit 02, then 86, which is function 06 with
            // the high bit set, as Modbus marks an exception.
            if (message.at(0).toString().startsWith(QStringLiteral("Reserve (address 2), Capacity of one battery, Ah "
                                                                   "not written: Controller returns error 02 86")))
                return message.at(1).toBool();
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(told(), 15000);
    // Unit 1's mains events keep coming meanwhile: the newest upload record is the one to read.
    const auto uploadOutcome = [this] {
        EventLogModel *log = m_objects->coreManager->eventLogModel();
        // Newest first, so the first match is the latest upload. Until one is logged the result is
        // an empty string, and the caller keeps waiting.
        for (int row = 0; row < log->rowCount(); ++row) {
            if (log->index(row, 2).data().toString() == QStringLiteral("CMD_SettingsUpload"))
                return log->index(row, 3).data().toString();
        }
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(uploadOutcome(), QStringLiteral("Refused (Servicer)"), 5000);
    // The refused edit stays; Discard shows what the device holds.
    QVERIFY(m_objects->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
    // The page keeps the operator's 150 although the unit still holds 100.
    QCOMPARE(capacity->value(), 150);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 5000);

    // The edit not uploaded holds the operator on the page and with the unit until they choose.
    int asked = 0;
    WdgSettings::EditsChoice answer = WdgSettings::EditsChoice::Stay;
    // Counts the questions and answers with the current value of answer, so the test can change
    // its mind between two attempts to leave.
    settings->setEditsQuestion([&](QWidget *, const QString &, bool) {
        ++asked;
        return answer;
    });
    auto *tabs = m_objects->mainWindow->findChild<QTabWidget *>();
    const int settingsTab = tabs->currentIndex();
    showTab(QStringLiteral("Scheme"));
    // With Stay the page does not change, and below the unit does not either. Each attempt asks
    // once, which makes two questions.
    QCOMPARE(tabs->currentIndex(), settingsTab);
    selectDevice(0);
    QCOMPARE(m_objects->deviceModel->currentAddress(), 2);
    QCOMPARE(asked, 2);
    // With Discard the tab changes after a third question, and the field falls back to the 100
    // that unit 2 never gave up.
    answer = WdgSettings::EditsChoice::Discard;
    showTab(QStringLiteral("Scheme"));
    QVERIFY(tabs->currentIndex() != settingsTab);
    QCOMPARE(asked, 3);
    QCOMPARE(capacity->value(), 100);
    // The question set above refers to this test's local variables, so it is replaced while they
    // still exist.
    settings->setEditsQuestion(m_discardEdits);
    showTab(QStringLiteral("Settings"));

    // Works without a question now, as no edit is left; unit 1 and the User level are what later
    // tests expect.
    selectDevice(0);
    m_objects->coreManager->changeAccessLevel(AccessLevel::User, QString());
    AccessUtils::ServicerPassword.clear();
}

void TstPagesEndToEnd::eventLogFollowsTheMains()
{
    showTab(QStringLiteral("Event Log"));
    EventLogModel *events = m_objects->coreManager->eventLogModel();
    // Column 2 holds the event's name and column 1 the bare address, so only events of unit 1
    // count, the unit that loses its mains.
    const auto hasEvent = [events](const QString &name) {
        for (int row = 0; row < events->rowCount(); ++row) {
            if (events->index(row, 2).data().toString() == name && events->index(row, 1).data().toString() == "1")
                return true;
        }
        return false;
    };
    // The log may already hold these events from the earlier tests; if not, a mains failure within
    // the wait brings them.
    QTRY_VERIFY_WITH_TIMEOUT(hasEvent(QStringLiteral("CS_AccMode")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(hasEvent(QStringLiteral("UA_BatteryLowPrewarning")), 10000);

    auto *eventPage = page<WdgEventLog>();
    child<QSpinBox>(eventPage, "numAddressFilter")->setValue(2);
    child<QPushButton>(eventPage, "btApplyAddressFilter")->click();
    // The filter is applied in the background, so the rows are read only after the page has
    // stopped working.
    QTRY_VERIFY(!eventPage->isWorking());
    auto *table = child<QAbstractItemView>(eventPage, "tvLog");
    // Without this check an empty table would pass the loop below with nothing compared.
    QVERIFY(table->model()->rowCount() > 0);
    for (int row = 0; row < table->model()->rowCount(); ++row)
        QCOMPARE(table->model()->index(row, 1).data().toString(), QStringLiteral("2 (Reserve)"));

    // Whole days, both ends included: today keeps the rows, yesterday alone drops them.
    const int filtered = table->model()->rowCount();
    auto *dateMin = child<QDateEdit>(eventPage, "dateMin");
    auto *dateMax = child<QDateEdit>(eventPage, "dateMax");
    child<QCheckBox>(eventPage, "chbUseMaxDate")->setChecked(true);
    dateMin->setDate(QDate::currentDate());
    dateMax->setDate(QDate::currentDate());
    child<QPushButton>(eventPage, "btApplyDateFilter")->click();
    QTRY_VERIFY(!eventPage->isWorking());
    // At least as many and not exactly as many, since new events may have come in since the first
    // count.
    QVERIFY(table->model()->rowCount() >= filtered);
    dateMin->setDate(QDate::currentDate().addDays(-1));
    dateMax->setDate(QDate::currentDate().addDays(-1));
    child<QPushButton>(eventPage, "btApplyDateFilter")->click();
    QTRY_VERIFY(!eventPage->isWorking());
    // The logs were removed at the start, so no event can be older than this run.
    QCOMPARE(table->model()->rowCount(), 0);
    child<QPushButton>(eventPage, "btResetDateFilter")->click();
    QTRY_VERIFY(!eventPage->isWorking());
    // The reset takes away the date limits only to the extent checked here: the rows are back.
    QVERIFY(table->model()->rowCount() >= filtered);

    const QString file = m_dir->filePath(QStringLiteral("events.xml"));
    QVERIFY(XmlExportManager::exportEventLog(file, table->model()));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // One Row element for each table row, and one more for the heading.
    QCOMPARE(exported.readAll().count("<Row "), table->model()->rowCount() + 1);
}

void TstPagesEndToEnd::parameterLogAtItsPeriod()
{
    ParameterLogModel *parameters = m_objects->coreManager->parameterLogModel();
    // Rows come once a second for two units, so six of them take about three rounds.
    QTRY_VERIFY_WITH_TIMEOUT(parameters->rowCount() >= 6, 15000);
    // Rows of one device keep coming, newest first.
    QStringList times;
    for (int row = 0; row < parameters->rowCount(); ++row) {
        // Both units share the log; keeping the rows of unit 1 alone makes the times below
        // comparable.
        if (parameters->index(row, 1).data().toString() == QLatin1String("1"))
            times << parameters->index(row, 0).data().toString();
    }
    QVERIFY(times.size() >= 3);
    const QDateTime newest = QDateTime::fromString(times.first(), Utils::DateTimeFormat);
    const QDateTime oldest = QDateTime::fromString(times.last(), Utils::DateTimeFormat);
    // The first row is the newest, so the difference is positive only if the order holds, and a
    // full second shows that the rows were not all written at once.
    QVERIFY(oldest.secsTo(newest) >= 1);
    const QString file = m_dir->filePath(QStringLiteral("parameters.xml"));
    QVERIFY(XmlExportManager::exportParameterLog(file, parameters));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QVERIFY(exported.readAll().count("<Row ") >= parameters->rowCount());
}

QTEST_MAIN(TstPagesEndToEnd)
#include "tst_PagesEndToEnd.moc"
