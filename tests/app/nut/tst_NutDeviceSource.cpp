/*
 * Drives a NUT data source with readings and failures fed in by a fixture, and checks what a NUT
 * client would get back: unit names, status flags, variables, availability and the outcome of
 * commands. Values go in through the fixture, the source turns them into named text variables, and
 * commands come out as entries in the module's list of executed requests, which a test then
 * completes or fails by hand. The source shares the status board and the device list with the
 * fixture, and the command runner with the Control page's commands. Qt Test runs the setup and
 * teardown around every data row, so no reading or pending command carries over.
 */
#include "devices/ReadingsFixture.h"

#include "devices/CommandRunner.h"
#include "messages/MessageHandler.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"

#include "nut/NutDeviceSource.h"
#include "hub/CoreContent.h"

#include <QtTest>

#include <memory>

using Availability = NutDataSource::Availability;
using CommandResult = NutDataSource::CommandResult;
Q_DECLARE_METATYPE(NutDataSource::CommandResult)

// The listed devices as NUT units, fed by the values the polling delivers for device 1 ("A") and 4 ("D").
class TstNutDeviceSource : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unitNames_data();
    void unitNames();
    void listsDevicesByAddress();
    void statusFlags_data();
    void statusFlags();
    void variablesFromReadings();
    void lowBatteryFollowsTheAlertThresholds();
    void readingsGoStaleAfterThreeTicks();
    void failedReadIsNotServed();
    void closedConnectionIsNotConnected();
    void instantCommands_data();
    void instantCommands();
    void commandOutcomeIsTold();
    void commandTakesTheControlPagesRoad();

private:
    void answer(int address, unsigned long key, const QVariant &value) { m_site->answer(address, key, value); }
    // Collects the variables into a map for lookup by name. The map sorts its keys, so the order
    // in which the source serves them is lost here and has to be checked on the list itself.
    QMap<QString, QString> variables(const QString &ups) const
    {
        QMap<QString, QString> values;
        for (const auto &variable : m_source->variables(ups))
            values.insert(variable.name, variable.value);
        return values;
    }

    // The source holds a plain pointer to the command runner, and both are given objects of the
    // fixture. Members are destroyed in reverse order, so keep the fixture first and the source
    // last.
    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<CommandRunner> m_commands;
    std::unique_ptr<NutDeviceSource> m_source;
};

void TstNutDeviceSource::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    // Device 4 is added before anything starts, so each test has two units to tell apart. Device 1
    // is already there.
    m_site->page->devices->addDevice(4, QStringLiteral("D"));
    CoreManagerFixture *core = m_site->page->core.get();
    m_commands = std::make_unique<CommandRunner>(m_site->page->hub.get(), m_site->page->devices.get(),
                                                 core->manager.get(), core->messages.get());
    m_source = std::make_unique<NutDeviceSource>(m_commands.get(), m_site->statuses,
                                                 m_site->page->devices.get());
    // Started last, so that the runner and the source are in place before the fixture begins to
    // work.
    m_site->start();
}

void TstNutDeviceSource::cleanup()
{
    // The reverse of the setup: the fixture stops first, then the source goes before the runner it
    // points to, and the fixture, which owns the rest, goes last.
    m_site->stop();
    m_source.reset();
    m_commands.reset();
    m_site.reset();
}

void TstNutDeviceSource::unitNames_data()
{
    // Address 0 marks a name that must be refused. The other rows are checked in both directions.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("address");
    QTest::newRow("ups5") << "ups5" << 5;
    QTest::newRow("ups247") << "ups247" << 247;
    // A plain number conversion would take "05" and "+5" for 5. Both are refused, so that a unit
    // answers to one name alone, the one built from its address: "ups5".
    QTest::newRow("leading zero") << "ups05" << 0;
    QTest::newRow("sign") << "ups+5" << 0;
    QTest::newRow("upper case") << "UPS5" << 0;
    QTest::newRow("no number") << "ups" << 0;
    QTest::newRow("trailing text") << "ups5a" << 0;
}

void TstNutDeviceSource::unitNames()
{
    QFETCH(QString, name);
    QFETCH(int, address);
    QCOMPARE(NutDeviceSource::AddressOf(name), address);
    // A refused name has no address to build it from, so the way back is checked for real units
    // only.
    if (address)
        QCOMPARE(NutDeviceSource::UpsName(address), name);
}

void TstNutDeviceSource::listsDevicesByAddress()
{
    // Device 2 is added after 1 and 4 but is expected between them: the list goes by address, not
    // by the order of adding. Address 3 has no device, so its well-formed name is still no unit.
    m_site->page->devices->addDevice(2, QStringLiteral("Server room"));
    QCOMPARE(m_source->upsNames(), QStringList({"ups1", "ups2", "ups4"}));
    QCOMPARE(m_source->description(QStringLiteral("ups2")), QStringLiteral("Server room"));
    QVERIFY(m_source->hasUps(QStringLiteral("ups4")));
    QVERIFY(!m_source->hasUps(QStringLiteral("ups3")));
}

void TstNutDeviceSource::statusFlags_data()
{
    // The expected flags are one string, so their order is tested as well as their presence: LB
    // comes after CHRG or DISCHRG, and ALARM comes last.
    QTest::addColumn<uint>("state");
    QTest::addColumn<quint64>("upsState");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("low");
    QTest::addColumn<QString>("flags");
    const quint64 mains = (quint64(1) << 58) | (quint64(1) << 59) | (quint64(1) << 24);
    const quint64 charging = quint64(1) << 56;
    // Bypass can be told in two ways: by states 3 and 10 without this bit, or by this bit while
    // the state is 4. The rows cover both.
    const quint64 bypass = quint64(1) << 23;
    QTest::newRow("online") << 4u << mains << false << false << "OL";
    QTest::newRow("online, charging") << 4u << (mains | charging) << false << false << "OL CHRG";
    QTest::newRow("battery mode") << 5u << quint64(0) << false << false << "OB DISCHRG";
    QTest::newRow("battery mode, low") << 5u << quint64(0) << true << true << "OB DISCHRG LB ALARM";
    QTest::newRow("online, low while charging") << 4u << (mains | charging) << false << true << "OL CHRG LB";
    QTest::newRow("bypass state") << 3u << mains << false << false << "OL BYPASS";
    QTest::newRow("service bypass") << 10u << mains << false << false << "OL BYPASS";
    QTest::newRow("supplied by bypass") << 4u << (mains | bypass) << false << false << "OL BYPASS";
    QTest::newRow("no output") << 2u << mains << false << false << "OL OFF";
    // Here the state alone decides: OL OFF is expected although none of the mains bits is set.
    QTest::newRow("emergency power off") << 9u << quint64(0) << true << false << "OL OFF ALARM";
    QTest::newRow("battery test") << 6u << mains << false << false << "OL CAL";
    // 0x105 masked to its low byte is 5, so the result has to match the battery mode row.
    QTest::newRow("only the low byte counts") << 0x105u << quint64(0) << false << false << "OB DISCHRG";
}

void TstNutDeviceSource::statusFlags()
{
    // The values are written straight into the device's parameters and the status board is told
    // once, after all of them. The status is therefore worked out from the complete set. A low
    // battery is a charge of 10 against the threshold of 20; the backup time stays at 30 in every
    // row.
    QFETCH(uint, state);
    QFETCH(quint64, upsState);
    QFETCH(bool, alarm);
    QFETCH(bool, low);
    QFETCH(QString, flags);
    // One reading of the unit, as the polling brings it.
    for (const auto &value : QVector<QPair<unsigned long, QVariant>>{
             {Keys::ControllerState, state}, {Keys::UpsState, upsState},
             {Keys::UpsAlarm, alarm ? quint64(1) << 54 : quint64(0)}, {Keys::MonitorAlarm, 0u},
             {Keys::ChargeLevel, low ? 10 : 80}, {Keys::BackupTime, 30}})
        m_site->page->devices->deviceParameters(1, {value.first}).first()->setValue(value.second);
    m_site->statuses->takeReading(1);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), flags);
    // Each flag expected here must also be in the list of all flags, so a flag added to the status
    // but not to that list fails the test.
    const QStringList given = flags.split(QLatin1Char(' '));
    for (const QString &flag : given)
        QVERIFY2(UnitStatus::AllNutFlags().contains(flag), qPrintable(flag));
}

void TstNutDeviceSource::variablesFromReadings()
{
    // A unit that has not been read yet counts as stale, not as fresh with empty values.
    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::Stale);
    // 229.96 shows the rounding to one decimal (230.0), and the phase at 0 V shows that a zero is
    // served and counted like any other reading.
    const double inputs[] = {229.96, 231.0, 0.0};
    for (int phase = 0; phase < 3; ++phase) {
        // Adding the phase number to the key of phase A relies on the keys of the three phases
        // following one another.
        answer(1, Keys::InVoltageA + phase, inputs[phase]);
        answer(1, Keys::OutVoltageA + phase, 230.04 + phase);
        answer(1, Keys::OutLoadA + phase, QList<int>{38, 51, 44}.at(phase));
    }
    answer(1, Keys::OutFrequency, 49.98);
    answer(1, Keys::PositiveVoltage, 6.8);
    answer(1, Keys::NegativeVoltage, 6.7);
    answer(1, Keys::ChargeLevel, 87);
    answer(1, Keys::BackupTime, 52);
    answer(1, Keys::UpsState, QVariant::fromValue(qulonglong((quint64(1) << 58) | (quint64(1) << 56))));
    answer(1, Keys::UpsAlarm, QVariant::fromValue(qulonglong((quint64(1) << 54) | (quint64(1) << 12) | 1)));
    answer(1, Keys::MonitorAlarm, 1u << 10);
    answer(1, Keys::ControllerState, 4u);

    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::Fresh);
    // Taken from the list directly, since this comparison fixes the order of the variables and
    // also that nothing else is served.
    QStringList names;
    for (const auto &variable : m_source->variables(QStringLiteral("ups1")))
        names << variable.name;
    QCOMPARE(names, QStringList({"device.type", "driver.name", "ups.status", "ups.alarm", "ups.load",
                                 "battery.charge", "battery.runtime", "battery.voltage", "battery.charge.low",
                                 "battery.runtime.low", "input.voltage", "output.voltage", "input.phases",
                                 "input.L1-N.voltage", "input.L2-N.voltage", "input.L3-N.voltage",
                                 "output.phases", "output.L1-N.voltage", "output.L2-N.voltage",
                                 "output.L3-N.voltage", "output.frequency", "input.frequency", "output.L1.power.percent",
                                 "output.L2.power.percent", "output.L3.power.percent"}));
    const QMap<QString, QString> values = variables(QStringLiteral("ups1"));
    QCOMPARE(values.value("device.type"), QStringLiteral("ups"));
    QCOMPARE(values.value("driver.name"), QStringLiteral("vantrel"));
    QCOMPARE(values.value("ups.status"), QStringLiteral("OL CHRG OVER ALARM"));
    // Undefined bits (bit 0) name nothing; monitor alarms follow the UPS's own.
    QCOMPARE(values.value("ups.alarm"), QStringLiteral("Overload FanFault Monitor.SmogAlarm"));
    // The highest of the phase loads 38, 51 and 44, not their mean, which would be about 44.
    QCOMPARE(values.value("ups.load"), QStringLiteral("51"));
    QCOMPARE(values.value("battery.charge"), QStringLiteral("87"));
    // The backup time is read in minutes and served in seconds: 52 * 60 = 3120.
    QCOMPARE(values.value("battery.runtime"), QStringLiteral("3120"));
    // The sum of the two half voltages, 6.8 + 6.7.
    QCOMPARE(values.value("battery.voltage"), QStringLiteral("13.5"));
    QCOMPARE(values.value("input.phases"), QStringLiteral("3"));
    QCOMPARE(values.value("input.L1-N.voltage"), QStringLiteral("230.0"));
    QCOMPARE(values.value("input.L2-N.voltage"), QStringLiteral("231.0"));
    QCOMPARE(values.value("input.L3-N.voltage"), QStringLiteral("0.0"));
    QCOMPARE(values.value("output.L3-N.voltage"), QStringLiteral("232.0"));
    // The phases' mean, a phase at 0 V included: it is what the unit measures.
    QCOMPARE(values.value("input.voltage"), QStringLiteral("153.7"));
    // The phases are 230.04, 231.04 and 232.04, so the mean is 231.04. The input mean above is
    // (229.96 + 231.0 + 0.0) / 3 = 153.65, rounded to 153.7.
    QCOMPARE(values.value("output.voltage"), QStringLiteral("231.0"));
    QCOMPARE(values.value("battery.charge.low"), QStringLiteral("20"));
    // Five minutes in seconds. With the charge of 20 above, these are the thresholds in force
    // until a test sets others.
    QCOMPARE(values.value("battery.runtime.low"), QStringLiteral("300"));
    // No test has run: no result is made up.
    QVERIFY(!values.contains(QStringLiteral("ups.test.result")));
    QCOMPARE(values.value("output.frequency"), QStringLiteral("50.0"));
    // On mains and in step: the output follows the mains frequency.
    QCOMPARE(values.value("input.frequency"), QStringLiteral("50.0"));
    QCOMPARE(values.value("output.L2.power.percent"), QStringLiteral("51"));
    // Another unit's readings are its own: device 4 has none yet.
    QCOMPARE(m_source->availability(QStringLiteral("ups4")), Availability::Stale);
    QVERIFY(!variables(QStringLiteral("ups4")).contains(QStringLiteral("battery.charge")));
}

void TstNutDeviceSource::lowBatteryFollowsTheAlertThresholds()
{
    answer(1, Keys::ControllerState, 5u);
    // The charge reaches the alert policy and the source alike, as in the program.
    const auto charge = [this](int level) {
        answer(1, Keys::ChargeLevel, level);
    };
    // 19 is under the threshold of 20 and raises LB. At 22 the flag still stands, and at 25 it is
    // gone: it clears some way above the threshold, so a charge wavering around 20 does not switch
    // it on and off.
    charge(19);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("OB DISCHRG LB"));
    charge(22);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("OB DISCHRG LB"));
    charge(25);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("OB DISCHRG"));
    // The thresholds served are the ones the flag follows.
    m_site->statuses->setLowBatteryThresholds(30, 10);
    charge(25);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("OB DISCHRG LB"));
    QCOMPARE(variables(QStringLiteral("ups1")).value("battery.charge.low"), QStringLiteral("30"));
    // The second threshold is given in minutes too: 10 * 60 = 600.
    QCOMPARE(variables(QStringLiteral("ups1")).value("battery.runtime.low"), QStringLiteral("600"));
    m_site->statuses->setLowBatteryThresholds(20, 5);
    // Low again, but the charge reading fails: the flag does not stand on the policy's older state alone.
    charge(10);
    m_site->fail(1, Keys::ChargeLevel);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("OB DISCHRG"));
    // A primary's FSD is the unit's: first in its flags, in every consumer, for the rest of the run.
    charge(60);
    // The spy is set up after the last charge reading, so the single update counted is the one
    // from the forced shutdown.
    QSignalSpy updated(m_site->statuses, &UnitStatusBoard::statusUpdated);
    m_site->statuses->setForcedShutdown(1);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("FSD OB DISCHRG"));
    QVERIFY(m_site->statuses->status(1).nutFlags().contains(QStringLiteral("FSD")));
    // The forced shutdown belongs to unit 1 alone; unit 4 keeps its own status.
    QVERIFY(!m_site->statuses->status(4).forcedShutdown);
    charge(70);
    QCOMPARE(variables(QStringLiteral("ups1")).value("ups.status"), QStringLiteral("FSD OB DISCHRG"));
}

void TstNutDeviceSource::readingsGoStaleAfterThreeTicks()
{
    // Restarted with a tick of 100 ms, so that three ticks pass in about 300 ms and the test stays
    // short.
    m_site->page->time->stop();
    m_site->page->time->start(100);
    answer(1, Keys::ControllerState, 4u);
    answer(1, Keys::ChargeLevel, 90);
    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::Fresh);
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_source->availability(QStringLiteral("ups1")), Availability::Stale, 2000);
    // Guards against going stale too early. The clock starts just after the readings, so 10 ms are
    // allowed below the full 300.
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!variables(QStringLiteral("ups1")).contains(QStringLiteral("battery.charge")));
    // Fresh again with the next state; a value not read since stays out.
    answer(1, Keys::ControllerState, 4u);
    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::Fresh);
    QVERIFY(!variables(QStringLiteral("ups1")).contains(QStringLiteral("battery.charge")));
}

void TstNutDeviceSource::failedReadIsNotServed()
{
    answer(1, Keys::ControllerState, 4u);
    answer(1, Keys::ChargeLevel, 90);
    QCOMPARE(variables(QStringLiteral("ups1")).value("battery.charge"), QStringLiteral("90"));
    // A failed read withdraws the value at once, without waiting for it to grow old. When the
    // controller state fails, the whole unit turns stale.
    m_site->fail(1, Keys::ChargeLevel);
    QVERIFY(!variables(QStringLiteral("ups1")).contains(QStringLiteral("battery.charge")));
    m_site->fail(1, Keys::ControllerState);
    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::Stale);
}

void TstNutDeviceSource::closedConnectionIsNotConnected()
{
    answer(1, Keys::ControllerState, 4u);
    // The state was read just before, so this shows that a closed connection outweighs a fresh
    // reading.
    m_site->page->hub->closeConnection(Token::Empty());
    QCOMPARE(m_source->availability(QStringLiteral("ups1")), Availability::NotConnected);
}

void TstNutDeviceSource::instantCommands_data()
{
    // Key 0 marks a request that must be refused. In the other rows, key and value are what has to
    // be written to the unit.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<int>("value");
    // Without a parameter the test runs for 10 s; a given time is passed on as it is. 0 and 101
    // are both out of range.
    QTest::newRow("battery test") << "test.battery.start" << "" << qulonglong(Keys::StartAccTest) << 10;
    QTest::newRow("battery test of 60 s") << "test.battery.start" << "60" << qulonglong(Keys::StartAccTest) << 60;
    QTest::newRow("battery test too long") << "test.battery.start" << "101" << qulonglong(0) << 0;
    QTest::newRow("battery test of no time") << "test.battery.start" << "0" << qulonglong(0) << 0;
    QTest::newRow("battery test, not a number") << "test.battery.start" << "ten" << qulonglong(0) << 0;
    // Stopping writes 0 to the same key that starts the test. That is why a start with "0" must be
    // refused: it would be a stop.
    QTest::newRow("stop battery test") << "test.battery.stop" << "" << qulonglong(Keys::StartAccTest) << 0;
    QTest::newRow("load off") << "load.off" << "" << qulonglong(Keys::InvertorTurnOff) << 0;
    QTest::newRow("load on") << "load.on" << "" << qulonglong(Keys::InvertorTurnOn) << 0;
    QTest::newRow("load on with a parameter") << "load.on" << "5" << qulonglong(0) << 0;
}

void TstNutDeviceSource::instantCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, parameter);
    QFETCH(qulonglong, key);
    QFETCH(int, value);
    // Holds for the refused rows as well: the command itself is offered, and only its parameter is
    // wrong.
    QVERIFY(m_source->instantCommands(QStringLiteral("ups4")).contains(command));
    // Drops whatever the module was given before, so that the counts below cover this command
    // alone.
    m_site->page->module->executed.clear();
    QList<CommandResult> results;
    m_source->runInstantCommand(QStringLiteral("ups4"), command, parameter, NutDataSource::Client{"mon", "127.0.0.1"},
                                [&results](CommandResult result, const QString &) { results << result; });
    if (key == 0) {
        // Refused before anything goes to the unit.
        QCOMPARE(results, QList<CommandResult>{CommandResult::InvalidArgument});
        // The refusal is told before the call returns, so no waiting is needed here.
        QVERIFY(m_site->page->module->executed.isEmpty());
        return;
    }
    QCOMPARE(m_site->page->module->executed.size(), 1);
    const CoreContent content(m_site->page->module->executed.first());
    QCOMPARE(content.address(), 4);
    QCOMPARE(qulonglong(content.key()), key);
    QCOMPARE(content.direction(), Send);
    QCOMPARE(content.value().toInt(), value);
    // Handing the command over is not yet success: the client hears nothing until the unit has
    // answered.
    QVERIFY(results.isEmpty());
    m_site->page->module->executed.first()->setCompleted(QVariant());
    QTRY_COMPARE(results, QList<CommandResult>{CommandResult::Done});
}

void TstNutDeviceSource::commandOutcomeIsTold()
{
    QList<QPair<CommandResult, QString>> results;
    const auto done = [&results](CommandResult result, const QString &reason) { results.append({result, reason}); };
    m_site->page->module->executed.clear();
    m_source->runInstantCommand(QStringLiteral("ups1"), QStringLiteral("load.off"), QString(), NutDataSource::Client{"a", "b"}, done);
    m_source->runInstantCommand(QStringLiteral("ups4"), QStringLiteral("load.on"), QString(), NutDataSource::Client{"a", "b"}, done);
    // Both are under way at once: a pending command holds its own unit, not the others.
    QCOMPARE(m_site->page->module->executed.size(), 2);
    m_site->page->module->executed.at(0)->setCompleted(QVariant());
    // The text of the error has to reach the client unchanged as the reason.
    m_site->page->module->executed.at(1)->setErrorOccurred(3, QStringLiteral("no answer"));
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results.at(0).first, CommandResult::Done);
    QCOMPARE(results.at(1).first, CommandResult::Failed);
    QCOMPARE(results.at(1).second, QStringLiteral("no answer"));
}

void TstNutDeviceSource::commandTakesTheControlPagesRoad()
{
    EventLogModel *events = m_site->page->core->manager->eventLogModel();
    // The log may already hold entries, so the test counts from here. The new entry is then read
    // from row 0.
    const int before = events->rowCount();
    QSignalSpy messages(m_site->page->core->messages.get(), &MessageHandler::messageAdded);
    QList<CommandResult> results;
    const auto done = [&results](CommandResult result, const QString &) { results << result; };
    m_site->page->module->executed.clear();
    m_source->runInstantCommand(QStringLiteral("ups1"), QStringLiteral("test.battery.start"), QStringLiteral("30"),
                                NutDataSource::Client{"mon", "192.0.2.7"}, done);
    QCOMPARE(m_site->page->module->executed.size(), 1);
    // Logged as sent by a network client, and told with the client's name on the status line.
    QCOMPARE(events->rowCount(), before + 1);
    QCOMPARE(events->index(0, 2).data().toString(), QStringLiteral("CMD_BatteryTestStart"));
    QCOMPARE(events->index(0, 3).data().toString(), QStringLiteral("Sent (Network UPS Tools user mon at 192.0.2.7)"));
    QCOMPARE(messages.count(), 1);
    QVERIFY2(messages.at(0).at(0).toString().contains(QStringLiteral("Network UPS Tools user mon at 192.0.2.7")),
             qPrintable(messages.at(0).at(0).toString()));

    // While it is pending, neither a second client nor the Control page reaches the unit.
    m_source->runInstantCommand(QStringLiteral("ups1"), QStringLiteral("load.off"), QString(), NutDataSource::Client{"admin", "x"},
                                done);
    // The refusal is the first result to arrive, as the battery test sent before it is still
    // waiting for its answer.
    QCOMPARE(results, QList<CommandResult>{CommandResult::Failed});
    QVERIFY(!m_commands->run(1, CommandRunner::Command::InvertorOff));
    QCOMPARE(m_site->page->module->executed.size(), 1);
    // The other way round: a Control page command holds the unit against a client.
    QVERIFY(m_commands->run(4, CommandRunner::Command::InvertorOff));
    m_source->runInstantCommand(QStringLiteral("ups4"), QStringLiteral("load.on"), QString(), NutDataSource::Client{"mon", "x"}, done);
    // The outer parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    QCOMPARE(results, (QList<CommandResult>{CommandResult::Failed, CommandResult::Failed}));
    // The battery test on unit 1 and the Control page's command on unit 4; the two refused client
    // commands added nothing.
    QCOMPARE(m_site->page->module->executed.size(), 2);

    // The unit takes the write, then its readings show the test: carried out, and logged so.
    m_site->page->module->executed.at(0)->setCompleted(QVariant());
    QTRY_COMPARE(results.size(), 3);
    QCOMPARE(results.last(), CommandResult::Done);
    // State 6 is the battery test. The client already has its result from the write; the log entry
    // is expected to read "Carried out" once this reading is in, and the unit is then free for the
    // next command.
    m_site->answer(1, Keys::ControllerState, 6u);
    QTRY_COMPARE(events->index(0, 3).data().toString(),
                 QStringLiteral("Carried out (Network UPS Tools user mon at 192.0.2.7)"));
    QVERIFY(!m_commands->isPending(1));
}

QTEST_MAIN(TstNutDeviceSource)
#include "tst_NutDeviceSource.moc"
