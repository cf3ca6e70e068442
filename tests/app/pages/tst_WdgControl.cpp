/*
 * Clicks the control page's buttons and follows a command from the question to its outcome. A
 * click asks the confirmation function set in init(), then CommandRunner hands a token to the
 * module, where lastCommand() takes it out and completes or fails it. A completed token only means
 * that the unit took the command: it stays pending until answer() supplies a reading with the new
 * state or the deadline passes. Parts of this arrive through the event loop, so the tests wait for
 * accepted or finished before they go on.
 */
#include "pages/PageFixture.h"

#include "devices/UnitStatus.h"

#include "devices/CommandRunner.h"
#include "hub/CoreContent.h"
#include "pages/WdgControl.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// The Control page with a module that keeps the commands it is handed.
class TstWdgControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invertorCommand_data();
    void invertorCommand();
    void outcomeTold_data();
    void outcomeTold();
    void batteryTest();
    void testOutcomeShown_data();
    void testOutcomeShown();
    void workingModeAtServicerOnly();
    void noAnswerDisablesCommands();
    void enabling_data();
    void enabling();
    void cancelledConfirmationSendsNothing();
    void disconnection();

private:
    // The name has to match the widget's objectName exactly, since callers use the returned
    // pointer straight away.
    QPushButton *button(const char *name) const { return m_page->findChild<QPushButton *>(QLatin1String(name)); }
    // The last command handed to the module, finished as the device would.
    QPair<unsigned long, QVariant> lastCommand(bool complete = true);

    // The newest records of the event log: event name and status words.
    QStringList newestEvents(int count) const;

    std::unique_ptr<PageFixture> m_fixture;
    std::unique_ptr<CommandRunner> m_commands;
    std::unique_ptr<WdgControl> m_page;
    // Shared with the confirmation function of init(): the questions asked so far, and below it
    // the answer given to each.
    QStringList m_questions;
    bool m_answer = true;
};

void TstWdgControl::init()
{
    m_fixture = std::make_unique<PageFixture>();
    m_commands = std::make_unique<CommandRunner>(m_fixture->hub.get(), m_fixture->devices.get(),
                                                 m_fixture->core->manager.get(), m_fixture->core->messages.get());
    m_page = m_fixture->makeWith<WdgControl>(m_commands.get());
    m_questions.clear();
    m_answer = true;
    // Takes the place of a dialog, which would block the test until someone clicked it. m_answer
    // is read at the moment of asking, so a test may still change it after init().
    m_page->setConfirmation([this](QWidget *, const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
}

void TstWdgControl::cleanup()
{
    // The page uses m_commands, and m_commands uses the fixture's objects, so they go in that
    // order. Pending work is finished twice: once with the page still there, and once after page
    // and runner are gone but while the fixture still exists.
    m_fixture->finishPending();
    m_page.reset();
    m_commands.reset();
    m_fixture->finishPending();
    m_fixture.reset();
    // The password is not part of the fixture, so destroying the fixture does not reset it.
    AccessUtils::ServicerPassword.clear();
}

QPair<unsigned long, QVariant> TstWdgControl::lastCommand(bool complete)
{
    // With nothing sent, the pair holds key 0 and an invalid value, so a comparison with a real
    // command fails instead of takeLast() running on an empty list.
    if (m_fixture->module->executed.isEmpty())
        return {};
    Token *token = m_fixture->module->executed.takeLast();
    const CoreContent content(token);
    if (complete)
        token->setCompleted();
    else
        token->setErrorOccurred(-1, QStringLiteral("Wrong controllerParameter"));
    return {content.key(), content.value()};
}

QStringList TstWdgControl::newestEvents(int count) const
{
    const EventLogModel *log = m_fixture->core->manager->eventLogModel();
    QStringList events;
    // Row 0 is the newest record. Counting down from the oldest wanted row gives the events in the
    // order they happened: rows 2, 1, 0 for a count of 3. A count beyond the log's length is cut
    // to it.
    for (int row = qMin(count, log->rowCount()) - 1; row >= 0; --row)
        events << log->index(row, 2).data().toString() + QStringLiteral(": ") + log->index(row, 3).data().toString();
    return events;
}

void TstWdgControl::invertorCommand_data()
{
    QTest::addColumn<qulonglong>("state");
    QTest::addColumn<qulonglong>("alarms");
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    // The button offers the opposite of the present state: state 1 expects the turn-off command,
    // state 0 the turn-on command. An alarm changes only the picture.
    QTest::newRow("on") << qulonglong(1) << qulonglong(0) << qulonglong(Keys::InvertorTurnOff) << "Turn off invertor"
                        << ":/res/bigGreen.png";
    // The shift stands in parentheses because << also adds the row's next value. The 1 is widened
    // first, as bit 31 is the sign bit of a 32-bit int.
    QTest::newRow("on with fault") << qulonglong(1) << (qulonglong(1) << 31) << qulonglong(Keys::InvertorTurnOff)
                                   << "Turn off invertor" << ":/res/bigRed.png";
    QTest::newRow("off") << qulonglong(0) << qulonglong(0) << qulonglong(Keys::InvertorTurnOn) << "Turn on invertor"
                         << ":/res/bigGray.png";
}

void TstWdgControl::invertorCommand()
{
    QFETCH(qulonglong, state);
    QFETCH(qulonglong, alarms);
    QFETCH(qulonglong, key);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    // The inverter's state sits in bit 24 of UpsState, so a state of 1 is sent as 16777216.
    m_fixture->answer(Keys::UpsState, QVariant::fromValue<qulonglong>(state << 24));
    m_fixture->answer(Keys::UpsAlarm, QVariant::fromValue(alarms));
    QCOMPARE(button("btInvertorTurn")->text(), text);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("picInvertorState"))->property("picture").toString(), picture);
    // Made after the readings, so that only the command's own two messages are counted: sent and
    // refused.
    QSignalSpy reported(m_fixture->core->messages.get(), &MessageHandler::messageAdded);
    button("btInvertorTurn")->click();
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    QVERIFY(!button("btStartTest")->isEnabled());
    const auto command = lastCommand(false); // a failure ends the command as well, and is reported
    QCOMPARE(qulonglong(command.first), key);
    QCOMPARE(command.second, QVariant(0));
    // The refusal reaches the page through the event loop, hence the wait. No new state was read,
    // so the button returns to the text it had before.
    QTRY_VERIFY(button("btInvertorTurn")->isEnabled());
    QCOMPARE(button("btInvertorTurn")->text(), text);
    QCOMPARE(reported.count(), 2);
    const QString what = key == Keys::InvertorTurnOn ? QStringLiteral("inverter on") : QStringLiteral("inverter off");
    QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("A (address 1): %1 sent").arg(what));
    QCOMPARE(reported.at(1).at(0).toString(),
             QStringLiteral("A (address 1): %1 refused: Wrong controllerParameter").arg(what));
    QVERIFY(reported.at(1).at(1).toBool());
}

// Each command is followed to what the unit did: the button shows it pending, the status line and the event log
// tell the outcome, with the access level it was given at.
void TstWdgControl::outcomeTold_data()
{
    QTest::addColumn<bool>("carriedOut");
    QTest::newRow("carried out") << true;
    QTest::newRow("not carried out in time") << false;
}

void TstWdgControl::outcomeTold()
{
    QFETCH(bool, carriedOut);
    // In milliseconds, told as "within 1 s" in the message. QTRY_COMPARE waits up to 5 s by
    // default, so the deadline passes well inside that.
    m_commands->setDeadline(1000);
    const QVariant on = QVariant::fromValue<qulonglong>(quint64(1) << 24);
    m_fixture->answer(Keys::UpsState, on);
    QSignalSpy messages(m_fixture->core->messages.get(), &MessageHandler::messageAdded);
    QSignalSpy finished(m_commands.get(), &CommandRunner::finished);
    QSignalSpy accepted(m_commands.get(), &CommandRunner::accepted);
    button("btInvertorTurn")->click();
    QCOMPARE(lastCommand().first, Keys::InvertorTurnOff);
    QTRY_COMPARE(accepted.count(), 1);
    // Taken by the unit, not yet carried out: pending, and not offered again.
    QCOMPARE(button("btInvertorTurn")->text(), QStringLiteral("Turning inverter off..."));
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    // click() does nothing on a disabled button, so the confirmation is not asked a second time.
    button("btInvertorTurn")->click();
    QVERIFY(m_questions.size() == 1);
    // A reading that still shows the inverter on is no answer yet.
    m_fixture->answer(Keys::UpsState, on);
    QCOMPARE(finished.count(), 0);
    if (carriedOut)
        m_fixture->answer(Keys::UpsState, QVariant::fromValue<qulonglong>(0));
    // Ended either by the reading with bit 24 cleared or, when none comes, by the deadline.
    QTRY_COMPARE(finished.count(), 1);
    const quint8 outcome = carriedOut ? EventStatus::CommandCarriedOut : EventStatus::CommandNotCarriedOut;
    QCOMPARE(finished.first().at(2).value<quint8>(), outcome);
    QVERIFY(button("btInvertorTurn")->isEnabled());
    QCOMPARE(button("btInvertorTurn")->text(),
             carriedOut ? QStringLiteral("Turn on invertor") : QStringLiteral("Turn off invertor"));
    const QString last = messages.last().at(0).toString();
    QCOMPARE(last, carriedOut ? QStringLiteral("A (address 1): inverter off carried out")
                              : QStringLiteral("A (address 1): inverter off not carried out: the unit did not "
                                               "change within 1 s"));
    QCOMPARE(messages.last().at(1).toBool(), !carriedOut);
    // The unit's change itself is logged between the two.
    QCOMPARE(newestEvents(carriedOut ? 3 : 2),
             carriedOut ? QStringList({QStringLiteral("CMD_InvertorTurnOff: Sent (User)"),
                                       QStringLiteral("US_UpsSupplyPowerInvertor: Off"),
                                       QStringLiteral("CMD_InvertorTurnOff: Carried out (User)")})
                        : QStringList({QStringLiteral("CMD_InvertorTurnOff: Sent (User)"),
                                       QStringLiteral("CMD_InvertorTurnOff: Not carried out (User)")}));
}

void TstWdgControl::batteryTest()
{
    m_page->findChild<QSpinBox *>(QStringLiteral("numTestDuration"))->setValue(30);
    button("btStartTest")->click();
    QVERIFY(!button("btStartTest")->isEnabled());
    auto command = lastCommand();
    QCOMPARE(command.first, Keys::StartAccTest);
    // The value is the duration from the spin box. Stopping the test further down sends 0 instead.
    QCOMPARE(command.second, QVariant(30));
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Starting battery test..."));
    QVERIFY(!button("btStartTest")->isEnabled());
    // The spy can be made this late because accepted is emitted from the event loop, after
    // lastCommand() has returned.
    QSignalSpy accepted(m_commands.get(), &CommandRunner::accepted);
    QTRY_COMPARE(accepted.count(), 1);

    // A ControllerState of 6 makes the button offer to stop the test, and a 4 makes it offer to
    // start one again.
    m_fixture->answer(Keys::ControllerState, 6u);
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Stop battery test"));
    QVERIFY(button("btStartTest")->isEnabled());
    button("btStartTest")->click();
    command = lastCommand();
    QCOMPARE(command.second, QVariant(0));
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Stopping battery test..."));
    QTRY_COMPARE(accepted.count(), 2);
    m_fixture->answer(Keys::ControllerState, 4u);
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Start battery test"));
    QVERIFY(button("btStartTest")->isEnabled());
}

void TstWdgControl::testOutcomeShown_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<quint64>("alarmDuring");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("logged");
    QTest::newRow("passed") << false << quint64(0) << "passed: no alarm while it ran" << "BT_BatteryTestPassed";
    // An alarm read between the start and the end of the test turns it into a failed one, and the
    // alarm's name closes the text on the page.
    QTest::newRow("failed") << false << (quint64(1) << 40) << "failed: " << "BT_BatteryTestFailed";
    // Its command's record tells it.
    QTest::newRow("stopped") << true << quint64(0) << "stopped after" << "";
}

// The last test's outcome as the readings give it, on the page: what the unit itself never says.
void TstWdgControl::testOutcomeShown()
{
    QFETCH(bool, stopped);
    QFETCH(quint64, alarmDuring);
    QFETCH(QString, told);
    QFETCH(QString, logged);
    // A stopped test and a passed one give the same readings, 6 and then 4. Only the stop command
    // sets them apart, so the statuses have to follow the runner. The second link brings the
    // outcomes into the event log.
    m_fixture->statuses->followCommands(m_commands.get());
    m_fixture->core->manager->followTestOutcomes(m_fixture->statuses.get());
    auto *outcome = m_page->findChild<QLabel *>(QStringLiteral("stTestOutcome"));
    QCOMPARE(outcome->text(), QStringLiteral("No battery test in this run"));
    // A reading without alarms comes first, so that an alarm sent later clearly appears while the
    // test runs.
    m_fixture->answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(0));
    m_fixture->answer(Keys::ControllerState, 6u);
    QVERIFY2(outcome->text().startsWith(QStringLiteral("Battery test under way since ")), qPrintable(outcome->text()));
    if (alarmDuring)
        m_fixture->answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(alarmDuring));
    if (stopped) {
        QSignalSpy accepted(m_commands.get(), &CommandRunner::accepted);
        button("btStartTest")->click();
        lastCommand();
        QTRY_COMPARE(accepted.count(), 1);
    }
    m_fixture->answer(Keys::ControllerState, 4u);
    QVERIFY2(outcome->text().startsWith(QStringLiteral("Last battery test (")) && outcome->text().contains(told),
             qPrintable(outcome->text()));
    if (alarmDuring)
        QVERIFY2(outcome->text().endsWith(UnitStatus::Alarms(alarmDuring, 0).first().qualifiedIdentifier()),
                 qPrintable(outcome->text()));
    // The whole log is fetched, so that no BT_ record can be missed behind newer ones.
    const QStringList events = newestEvents(m_fixture->core->manager->eventLogModel()->rowCount());
    const QStringList outcomes = events.filter(QStringLiteral("BT_"));
    QCOMPARE(outcomes, logged.isEmpty() ? QStringList() : QStringList(logged + QStringLiteral(": Occurred")));
    // A later reading does not log the same end again.
    m_fixture->answer(Keys::ControllerState, 4u);
    QCOMPARE(newestEvents(m_fixture->core->manager->eventLogModel()->rowCount()).filter(QStringLiteral("BT_")),
             outcomes);
}

void TstWdgControl::workingModeAtServicerOnly()
{
    auto *modes = m_page->findChild<QComboBox *>(QStringLiteral("cbWorkingMode"));
    QCOMPARE(modes->count(), 8);
    QCOMPARE(modes->itemText(2), QStringLiteral("Primary"));
    // isHidden() tells whether the widget itself was hidden, even while the page is not on the
    // screen. isVisible() would be false for every widget of a page that is not shown, whatever
    // the access level.
    QVERIFY(button("btWorkingMode")->isHidden());
    QVERIFY(modes->isHidden());
    m_fixture->answer(Keys::WorkingMode, 4);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("fdCurrentWorkingMode"))->text(), QStringLiteral("Parallel"));

    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_fixture->core->manager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    QVERIFY(!button("btWorkingMode")->isHidden());
    // The position in the list is the mode number that is sent: entry 5 goes out as 5, and a later
    // reading of 5 is what ends the command.
    modes->setCurrentIndex(5);
    button("btWorkingMode")->click();
    const auto command = lastCommand();
    QCOMPARE(command.first, Keys::WorkingMode);
    QCOMPARE(command.second, QVariant(5));
    QVERIFY(!button("btWorkingMode")->isEnabled());
    QSignalSpy accepted(m_commands.get(), &CommandRunner::accepted);
    QTRY_COMPARE(accepted.count(), 1);
    m_fixture->answer(Keys::WorkingMode, 5);
    QVERIFY(button("btWorkingMode")->isEnabled());
    QCOMPARE(newestEvents(1), QStringList(QStringLiteral("CMD_WorkingMode: Carried out (Servicer)")));
}

void TstWdgControl::noAnswerDisablesCommands()
{
    QVERIFY(button("btInvertorTurn")->isEnabled());
    m_fixture->silence();
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    QVERIFY(!button("btStartTest")->isEnabled());
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("fdCurrentWorkingMode"))->text(), QStringLiteral("No connection"));
    m_fixture->answering();
    QVERIFY(button("btInvertorTurn")->isEnabled());
    // Busy disables the commands although the unit answers. Idle is set again afterwards, so that
    // the last check depends on the missing address alone.
    m_page->setControlState(ControlState::Busy);
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    m_page->setControlState(ControlState::Idle);
    emit m_fixture->devices->noCurrentAddress();
    QVERIFY(!button("btInvertorTurn")->isEnabled());
}

void TstWdgControl::enabling_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("pinged");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no current device") << -1 << true << false;
    QTest::newRow("current address not listed") << 7 << true << false;
    QTest::newRow("listed device silent") << 1 << false << false;
    QTest::newRow("listed device answering") << 1 << true << true;
}

void TstWdgControl::enabling()
{
    QFETCH(int, current);
    QFETCH(bool, pinged);
    QFETCH(bool, enabled);
    // Each row begins with no device selected, so choosing address 1 is a real change and the unit
    // counts as silent until answering() is called.
    m_fixture->devices->setCurrentAddress(-1);
    m_fixture->devices->setCurrentAddress(current);
    if (pinged && m_fixture->devices->currentAddress() == 1)
        m_fixture->answering();
    // btWorkingMode is hidden below the servicer level, but isEnabled() does not depend on that
    // and can be checked with the others.
    for (const char *name : {"btInvertorTurn", "btStartTest", "btWorkingMode"})
        QCOMPARE(button(name)->isEnabled(), enabled);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("stCurrentDevice"))->text(),
             current == 1 ? QStringLiteral("Device: A (address 1)") : QStringLiteral("No device selected"));
    // A click on a disabled button sends nothing, so three rows leave the module empty. In the
    // last row the default answer of yes lets one command through.
    button("btInvertorTurn")->click();
    QCOMPARE(m_fixture->module->executed.size(), enabled ? 1 : 0);
}

void TstWdgControl::cancelledConfirmationSendsNothing()
{
    // Both questions are still asked, but a no stops the command before it reaches the module. The
    // 1 second in the second question is the spin box's value when the test has not set it.
    m_answer = false;
    m_fixture->answer(Keys::UpsState, QVariant::fromValue<qulonglong>(quint64(1) << 24));
    button("btInvertorTurn")->click();
    button("btStartTest")->click();
    QVERIFY(m_fixture->module->executed.isEmpty());
    QCOMPARE(m_questions, QStringList({"Turn off the inverter of A (address 1)? Its load loses the inverter's supply.",
                                       "Start a 1-second battery test on A (address 1)?"}));
    QVERIFY(button("btInvertorTurn")->isEnabled());
}

void TstWdgControl::disconnection()
{
    // The inverter is first known to be on, so the neutral text afterwards shows that
    // onDisconnect() no longer relies on the last reading.
    m_fixture->answer(Keys::UpsState, QVariant::fromValue<qulonglong>(quint64(1) << 24));
    m_page->onDisconnect();
    QCOMPARE(button("btInvertorTurn")->text(), QStringLiteral("Turn on/off invertor"));
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("picInvertorState"))->property("picture").toString(),
             QStringLiteral(":/res/bigRed.png"));
    QVERIFY(!button("btInvertorTurn")->isEnabled());
}

QTEST_MAIN(TstWdgControl)
#include "tst_WdgControl.moc"
