/*
 * Exercises the battery test scheduler within the objects CoreObjects builds from a temporary
 * directory, in two cases with simulated units on the bus and otherwise with none connected. The
 * files a test needs, settings, saved state or earlier discharges, are written before CoreObjects
 * is made, since it reads its settings as it is built. A replaced clock brings a turn about
 * without waiting for it. Results are then read where users of the program would meet them:
 * signals, alerts, unit status, NUT variables, metrics and the log files.
 */
#include "UpsSimulator.h"

#include "battery/BatteryHealthBoard.h"
#include "battery/BatteryTestScheduler.h"
#include "battery/DischargeLog.h"
#include "bus/BusSession.h"
#include "devices/AlertPolicy.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "metrics/UpsMetrics.h"
#include "nut/NutDeviceSource.h"
#include "records/EventLogRecord.h"
#include "records/EventVocabulary.h"
#include "startup/CoreObjects.h"
#include "util/IniSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Has to say the same as "monthly on tuesday at 10" in the settings texts below: 2 is Tuesday and
// 10 the hour. Change one and the expected due times no longer match.
const TestSchedule::Recurrence Monthly{TestSchedule::Every::Months, 1, 2, 10};

// QVERIFY returns from this helper alone, so after a failed open the test is marked as failed but
// its caller runs on. The file is closed, and so flushed, when the helper returns; what is built
// next can read it.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The [BatteryTests] section comes last so that the caller's lines fall into it. Units 1 to 3 are
// the listed ones, which is what makes a 9 in a group an error.
QByteArray settingsFor(const QByteArray &batteryTests)
{
    return "[Devices]\nDeviceVector=1, UPS one, 2, UPS two, 3, UPS three\n[BatteryTests]\n" + batteryTests;
}

// A ten-minute discharge from 100 to 70 percent that stops at the given time. The cause is left at
// its default, and a test that needs another one sets it afterwards.
DischargeLog::Record outage(int unit, const QDateTime &end)
{
    DischargeLog::Record record;
    record.unit = unit;
    record.start = end.addSecs(-600).toUTC();
    record.end = end.toUTC();
    record.samples = {{0, 100, 540, 30}, {600, 70, 500, 20}};
    return record;
}

// The file is a row of records of fixed size without separators. The loop condition leaves out an
// incomplete record at the end, and a file that cannot be opened gives an empty list.
QVector<EventLogRecord> eventsOf(const QString &dir)
{
    QFile file(QDir(dir).filePath(QStringLiteral("EventLog.bin")));
    QVector<EventLogRecord> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray bytes = file.readAll();
    for (int at = 0; at + EventLogRecord::RecordSize <= bytes.size(); at += EventLogRecord::RecordSize)
        records.append(EventLogRecord::FromBytes(bytes.constData() + at));
    return records;
}

// A variable that is not served and one with an empty value both come back as an empty string, so
// the checks for emptiness below cover either case.
QString variable(NutDeviceSource *source, const QString &ups, const QString &name)
{
    for (const NutDataSource::Variable &each : source->variables(ups)) {
        if (each.name == name)
            return each.value;
    }
    return QString();
}

} // namespace

// The battery test schedule against the simulator and on its own: a group tested one unit after another, a skip
// logged with its reason, no outage alert; a restart in the middle of a turn, a turn the program missed, the deep
// discharge's interval, and settings not understood.
class TstBatteryTests : public QObject
{
    Q_OBJECT

private slots:
    void groupOfThreeAgainstTheSimulator();
    void restartInTheMiddleOfATurn();
    void missedTurnIsSkipped();
    void deepDischargeNotTooOften();
    void deepDischargeAgainstTheSimulator();
    void settingsNotUnderstood();
};

// The clock first stands a minute before the turn, while the history is loaded and the units begin
// to answer. Then it is moved past the turn, and once all three units are dealt with each output
// is compared with the same story: 1 tested, 2 skipped, 3 tested.
void TstBatteryTests::groupOfThreeAgainstTheSimulator()
{
    // A discharge of 4 s at 30 times real speed: two simulated minutes.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1-3"), QStringLiteral("--scenario"),
                            QStringLiteral("healthy"), QStringLiteral("--battery-speed"), QStringLiteral("30")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    // Reckoned from the real clock, which the scheduler too goes by until setClock() is called.
    // That is why its own due time can be compared with this one.
    const QDateTime due = TestSchedule::NextDue(Monthly, QDateTime::currentDateTime());
    writeText(dir.filePath(QStringLiteral("config.ini")),
              settingsFor("Enabled=true\nSchedule=monthly on tuesday at 10\nDuration=4\nGroups=room: 1 2 3\nGap=0\n"));
    // Unit 2's mains failed three hours before the turn.
    writeText(dir.filePath(DischargeLog::FileName), outage(2, due.addSecs(-3 * 3600)).toJson() + '\n');

    CoreObjects objects(dir.path());
    QVERIFY2(objects.startProblems().isEmpty(), qPrintable(objects.startProblems().join('\n')));
    // The test's time is this base plus the real time elapsed, so it runs at normal speed but can
    // be moved by assigning to the base. Both values are shared with the clock function, which
    // thereby stays valid when the local pointers go away before the objects do.
    auto now = std::make_shared<QDateTime>(due.addSecs(-60));
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    objects.batteryTests->setClock([now, since] { return now->addMSecs(since->elapsed()); });
    objects.batteryTests->setCheckInterval(100);
    QCOMPARE(objects.batteryTests->nextDue(QStringLiteral("room")), due);
    // The spy has to exist before the start, or the signal could pass before anyone listens.
    QSignalSpy loaded(objects.batteryHealth, &BatteryHealthBoard::loaded);
    objects.startBatteryTests();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(objects.unitStatuses->status(1).battery.nextTest, due);

    QVector<Alert> alerts;
    QObject::connect(objects.alertPolicy, &AlertPolicy::alertRaised, [&alerts](const Alert &alert) { alerts << alert; });
    // One list for all three signals, because the order across units matters: counts alone would
    // not show unit 3 starting before unit 1 had ended.
    QStringList order;
    QObject::connect(objects.batteryTests, &BatteryTestScheduler::testStarted,
                     [&order](int address) { order << QStringLiteral("start %1").arg(address); });
    QObject::connect(objects.batteryTests, &BatteryTestScheduler::testEnded, [&order](int address, const QString &outcome) {
        order << QStringLiteral("end %1 %2").arg(address).arg(outcome);
    });
    QObject::connect(objects.batteryTests, &BatteryTestScheduler::testSkipped,
                     [&order](int address, int reason) {
                         order << QStringLiteral("skip %1 %2").arg(address).arg(reason);
                     });
    objects.busSession->setPollingInterval(250);
    objects.busSession->open(simulator.port(), 9600);
    // A unit that has not answered yet would be skipped as not answering, so the turn may come
    // only when all three have reported a charge.
    QTRY_VERIFY_WITH_TIMEOUT(objects.unitStatuses->status(1).chargePercent && objects.unitStatuses->status(2).chargePercent
                                 && objects.unitStatuses->status(3).chargePercent,
                             10000);
    // At most 15 s have gone into the waits above, well within the 60 s the clock was set ahead of
    // the turn, so nothing may have begun.
    QVERIFY(order.isEmpty());

    // The turn comes.
    *now = due.addSecs(30).addMSecs(-since->elapsed());
    // The elapsed time was taken off the new base because the clock adds it again: after 8 s the
    // base is due + 22 s and the clock reads due + 30 s. Five entries are awaited, two for each
    // tested unit and one for the skip.
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 5, 40000);
    const QStringList expected = {QStringLiteral("start 1"), QStringLiteral("end 1 passed"),
                                  QStringLiteral("skip 2 %1").arg(int(EventStatus::SkipReason::MainsLostRecently)),
                                  QStringLiteral("start 3"), QStringLiteral("end 3 passed")};
    QCOMPARE(order, expected);
    // The next turn is next month's, once the schedule has looked again after the last test.
    const QDateTime next = TestSchedule::NextDue(Monthly, due.addSecs(60));
    QTRY_COMPARE_WITH_TIMEOUT(objects.batteryTests->nextDue(QStringLiteral("room")), next, 5000);
    QCOMPARE(objects.unitStatuses->status(3).battery.nextTest, next);

    // No outage told; whatever was raised meanwhile says it came of a planned test.
    for (const Alert &alert : qAsConst(alerts)) {
        // The units do run on battery during their tests, so this is where a planned discharge
        // mistaken for an outage would show.
        QVERIFY2(alert.event != QLatin1String("on-battery") && alert.event != QLatin1String("mains-lost"),
                 qPrintable(alert.message));
        // Unit 2 is left out because it was skipped: an alert of its own has no planned test to
        // name.
        if (alert.address != 2)
            QVERIFY2(alert.plannedTest && alert.message.contains(QLatin1String("planned battery test")),
                     qPrintable(alert.message));
    }

    // The records: the two tests, passed, with their volt drop.
    QTRY_COMPARE_WITH_TIMEOUT(DischargeLog::Read(objects.dischargeLog->path()).size(), 3, 5000);
    // Three records: the outage written at the beginning is at index 0, and the tests of units 1
    // and 3 follow in the order they ran.
    const QVector<DischargeLog::Record> records = DischargeLog::Read(objects.dischargeLog->path());
    for (int i : {1, 2}) {
        QCOMPARE(records.at(i).cause, DischargeLog::Cause::ScheduledTest);
        QCOMPARE(records.at(i).outcome, QStringLiteral("passed"));
        // The drop is optional, so its presence is checked before its value is read.
        QVERIFY(records.at(i).voltageDrop && *records.at(i).voltageDrop > 0);
    }
    QCOMPARE(records.at(1).unit, 1);
    QCOMPARE(records.at(2).unit, 3);

    // Served: NUT's words and vendor variables, the metrics.
    QCOMPARE(variable(objects.nutSource, QStringLiteral("ups1"), QStringLiteral("ups.test.result")),
             QStringLiteral("Done and passed"));
    QCOMPARE(variable(objects.nutSource, QStringLiteral("ups3"), QStringLiteral("vantrel.battery.test.next")),
             next.toString(Qt::ISODate));
    QVERIFY(!variable(objects.nutSource, QStringLiteral("ups3"), QStringLiteral("vantrel.battery.test.drop")).isEmpty());
    const QByteArray page = objects.upsMetrics->render();
    QVERIFY(page.contains("vantrel_battery_next_test_timestamp_seconds{ups=\"ups1\""));
    // Two shallow tests say nothing of the health yet.
    QVERIFY(!page.contains("vantrel_battery_health_ratio{"));
    QVERIFY(variable(objects.nutSource, QStringLiteral("ups1"), QStringLiteral("vantrel.battery.health")).isEmpty());

    // The event log: who sent the tests, the skip and its reason, the drops.
    objects.busSession->close();
    // The bus is closed and the objects are finished before the event log is read, so that the
    // counts below are taken from a file nothing is being added to.
    QVERIFY(objects.finish().isEmpty());
    int sent = 0;
    int skipped = 0;
    int drops = 0;
    // A started test counts as sent only if the schedule is named as its source and the command
    // went out. The same event from another source, or with another outcome, would leave the count
    // short of 2.
    for (const EventLogRecord &record : eventsOf(dir.path())) {
        if (record.event() == LogEvents::BatteryTestStarted
            && EventStatus::commandAccessLevel(record.status()) == EventStatus::Schedule
            && EventStatus::commandOutcome(record.status()) == EventStatus::CommandSent)
            ++sent;
        if (record.event() == LogEvents::ScheduledTestSkipped) {
            // QCOMPARE wants the same type on both sides, hence the conversions here and in the
            // next line.
            QCOMPARE(int(record.address()), 2);
            QCOMPARE(record.status(), quint8(EventStatus::SkipReason::MainsLostRecently));
            ++skipped;
        }
        if (record.event() == LogEvents::BatteryVoltageDrop)
            ++drops;
    }
    QCOMPARE(sent, 2);
    QCOMPARE(skipped, 1);
    QCOMPARE(drops, 2);
}

void TstBatteryTests::restartInTheMiddleOfATurn()
{
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("config.ini")),
              settingsFor("Enabled=true\nSchedule=monthly on tuesday at 10\nGroups=room: 1 2 3\nGap=0\n"));
    // The real clock gives the due time, which goes into the saved state in UTC. Schedule text and
    // units there are the same as in the settings, and the queue holds what the interrupted turn
    // had left.
    const QDateTime due = TestSchedule::NextDue(Monthly, QDateTime::currentDateTime());
    // Stopped after unit 1's test: 2 and 3 still to go.
    writeText(dir.filePath(BatteryTestScheduler::StateFileName),
              QByteArray("{\"groups\":{\"room\":{\"schedule\":\"monthly on tuesday at 10\",\"units\":[1,2,3],\"due\":\"")
                  + due.toUTC().toString(Qt::ISODate).toLatin1() + "\",\"running\":true,\"queue\":[2,3]}}}");
    CoreObjects objects(dir.path());
    // Ten minutes past the due time the turn is merely late and goes on. After two days, as in
    // missedTurnIsSkipped(), it would be given up as missed.
    objects.batteryTests->setClock([due] { return due.addSecs(600); });
    QStringList warnings;
    // Loaded again now that the clock is set, so that the saved turn is taken up at the time of
    // the test and not at the real one.
    objects.batteryTests->load(*objects.settings, {1, 2, 3}, &warnings);
    QVERIFY(warnings.isEmpty());
    QSignalSpy skipped(objects.batteryTests, &BatteryTestScheduler::testSkipped);
    QSignalSpy started(objects.batteryTests, &BatteryTestScheduler::testStarted);
    // Called directly instead of waiting for the timer. Both skips have to happen within this one
    // call, as no event loop runs before they are counted.
    objects.batteryTests->check();
    // Not connected: the two left are skipped as not answering, unit 1 is not tested again.
    QCOMPARE(skipped.count(), 2);
    // The signal carries the unit's address first and the reason second.
    QCOMPARE(skipped.at(0).at(0).toInt(), 2);
    QCOMPARE(skipped.at(1).at(0).toInt(), 3);
    QCOMPARE(skipped.at(0).at(1).toInt(), int(EventStatus::SkipReason::NotAnswering));
    QCOMPARE(started.count(), 0);
    QCOMPARE(objects.batteryTests->nextDue(QStringLiteral("room")), TestSchedule::NextDue(Monthly, due.addSecs(600)));

    // Another start finds the turn done.
    CoreObjects again(dir.path());
    // This second set of objects goes by the real clock, for which the turn is still ahead. The
    // later date can therefore only come from the state the first set saved.
    QCOMPARE(again.batteryTests->nextDue(QStringLiteral("room")), TestSchedule::NextDue(Monthly, due.addSecs(600)));
}

void TstBatteryTests::missedTurnIsSkipped()
{
    QTemporaryDir dir;
    // The group is given without a name, so it is called group1 after its place in the list.
    writeText(dir.filePath(QStringLiteral("config.ini")),
              settingsFor("Enabled=true\nSchedule=weekly on monday at 3\nGroups=1 3\n"));
    const TestSchedule::Recurrence weekly{TestSchedule::Every::Weeks, 1, 1, 3};
    const QDateTime due = TestSchedule::NextDue(weekly, QDateTime::currentDateTime());
    CoreObjects objects(dir.path());
    QCOMPARE(objects.batteryTests->groups().size(), 1);
    QCOMPARE(objects.batteryTests->groups().first().units, QVector<int>({1, 3}));
    QCOMPARE(objects.batteryTests->nextDue(QStringLiteral("group1")), due);
    // The program comes back two days after the turn.
    const QDateTime late = due.addDays(2);
    // The clock is set only after the due time was compared, since that comparison relies on the
    // real one.
    objects.batteryTests->setClock([late] { return late; });
    QSignalSpy skipped(objects.batteryTests, &BatteryTestScheduler::testSkipped);
    objects.batteryTests->check();
    // One skip for each unit of the group, not one for the turn as a whole.
    QCOMPARE(skipped.count(), 2);
    QCOMPARE(skipped.at(0).at(1).toInt(), int(EventStatus::SkipReason::Missed));
    // Counted from the return and not from the missed turn: back on Wednesday, the next is the
    // Monday after.
    QCOMPARE(objects.batteryTests->nextDue(QStringLiteral("group1")), TestSchedule::NextDue(weekly, late));
}

void TstBatteryTests::deepDischargeNotTooOften()
{
    QTemporaryDir dir;
    // Enabled is not given, so the schedule is off. Deep discharges on request are still judged by
    // their interval, as the rest of the test shows.
    writeText(dir.filePath(QStringLiteral("config.ini")), settingsFor("DeepTestInterval=30\n"));
    // With an interval of 30 days, 10 days ago is too recent for unit 1, while 40 days ago leaves
    // unit 3 free.
    DischargeLog::Record deep = outage(1, QDateTime::currentDateTimeUtc().addDays(-10));
    deep.cause = DischargeLog::Cause::DeepTest;
    DischargeLog::Record older = outage(3, QDateTime::currentDateTimeUtc().addDays(-40));
    older.cause = DischargeLog::Cause::DeepTest;
    writeText(dir.filePath(DischargeLog::FileName), deep.toJson() + '\n' + older.toJson() + '\n');
    CoreObjects objects(dir.path());
    QVERIFY(!objects.batteryTests->isEnabled());
    QSignalSpy loaded(objects.batteryHealth, &BatteryHealthBoard::loaded);
    objects.startBatteryTests();
    // The interval is judged by past discharges, so a request makes sense here only once the log
    // has been read.
    QVERIFY(loaded.wait(5000));
    QString refusal;
    QVERIFY(!objects.batteryTests->requestDeepTest(1, CommandRunner::Requester(), &refusal));
    QVERIFY2(refusal.contains(QLatin1String("the next may be made from "))
                 && refusal.contains(deep.start.toLocalTime().date().addDays(30).toString(Qt::ISODate)),
             qPrintable(refusal));
    // A NUT client's test.battery.start.deep takes the same road and the same refusal.
    QVERIFY(objects.nutSource->instantCommands(QStringLiteral("ups1")).contains(QStringLiteral("test.battery.start.deep")));
    // The callback has to run before runInstantCommand() returns: nothing waits for it, and an
    // unfilled text would not equal the refusal.
    QString told;
    objects.nutSource->runInstantCommand(QStringLiteral("ups1"), QStringLiteral("test.battery.start.deep"), QString(),
                                         {QStringLiteral("admin"), QStringLiteral("127.0.0.1")},
                                         [&told](NutDataSource::CommandResult result, const QString &reason) {
                                             QCOMPARE(result, NutDataSource::CommandResult::Failed);
                                             told = reason;
                                         });
    QCOMPARE(told, refusal);
    // Forty days on, the interval is no bar: this unit is refused only for not answering.
    QVERIFY(!objects.batteryTests->requestDeepTest(3, CommandRunner::Requester(), &refusal));
    QCOMPARE(refusal, QStringLiteral("the unit does not answer"));
    // A refused request must leave no trace of a deep test under way.
    QVERIFY(!objects.batteryTests->isDeepTesting(3));
}

void TstBatteryTests::deepDischargeAgainstTheSimulator()
{
    // Each 3 s test of the deep discharge is six simulated minutes at 120 times real speed.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--scenario"),
                            QStringLiteral("healthy"), QStringLiteral("--battery-speed"), QStringLiteral("120")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("config.ini")),
              "[Devices]\nDeviceVector=1, UPS one\n[BatteryTests]\nDeepTestTo=50\n");
    CoreObjects objects(dir.path());
    // Short steps keep the test quick and still force several of them: one step of 3 s at this
    // speed does not reach 50 percent.
    objects.batteryTests->setDeepStepSeconds(3);
    objects.batteryTests->setCheckInterval(100);
    QSignalSpy loaded(objects.batteryHealth, &BatteryHealthBoard::loaded);
    objects.startBatteryTests();
    QVERIFY(loaded.wait(5000));
    QVector<Alert> alerts;
    QObject::connect(objects.alertPolicy, &AlertPolicy::alertRaised, [&alerts](const Alert &alert) { alerts << alert; });
    QSignalSpy ended(objects.batteryTests, &BatteryTestScheduler::deepTestEnded);
    objects.busSession->setPollingInterval(250);
    objects.busSession->open(simulator.port(), 9600);
    QTRY_VERIFY_WITH_TIMEOUT(objects.unitStatuses->status(1).chargePercent, 10000);
    QString refusal;
    QVERIFY2(objects.batteryTests->requestDeepTest(1, CommandRunner::Requester(), &refusal), qPrintable(refusal));
    // The unit counts as under a planned test from the accepted request on, before any poll could
    // show it on battery.
    QVERIFY(objects.batteryTests->isPlannedTest(1));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    // The record may reach the file a little after the signal, so the file is polled.
    QTRY_COMPARE_WITH_TIMEOUT(DischargeLog::Read(objects.dischargeLog->path()).size(), 1, 5000);
    // One discharge through all its tests, down to the charge asked for, deep enough to show the capacity.
    const DischargeLog::Record record = DischargeLog::Read(objects.dischargeLog->path()).first();
    QCOMPARE(record.cause, DischargeLog::Cause::DeepTest);
    QVERIFY(record.complete);
    // Both ends are checked: the last sample is at 50 percent or below, and the depth is at least
    // 40, enough for PointOf() to give a point.
    QVERIFY2(*record.samples.last().charge <= 50 && *record.depth() >= 40, qPrintable(QString::number(*record.depth())));
    // Two steps of 3 s at least, so the record spans more than one test.
    QVERIFY(record.start.secsTo(record.end) >= 6);
    // The discharge's own seconds, without the pauses between its tests: in simulated time, a new string.
    QVERIFY2(record.samples.last().seconds <= record.start.secsTo(record.end) - 0.5,
             qPrintable(QString::number(record.samples.last().seconds)));
    // The simulated battery drains 120 times too fast for the runtime the unit predicts.
    // Stretching the samples puts both on one scale: 7.5 recorded seconds count as 900.
    DischargeLog::Record simulated = record;
    for (DischargeLog::Sample &sample : simulated.samples)
        sample.seconds *= 120;
    const std::optional<BatteryHealth::Point> point = BatteryHealth::PointOf(simulated);
    QVERIFY(point);
    QVERIFY2(point->health > 0.9 && point->health < 1.1, qPrintable(QString::number(point->health) + record.toJson()));
    // The mark has to go with the end of the test, or a real outage afterwards would pass for a
    // planned one.
    QVERIFY(!objects.batteryTests->isPlannedTest(1));
    for (const Alert &alert : qAsConst(alerts))
        QVERIFY2(alert.event != QLatin1String("on-battery") && alert.plannedTest, qPrintable(alert.message));
    // Not again so soon.
    QVERIFY(!objects.batteryTests->requestDeepTest(1, CommandRunner::Requester(), &refusal));
    QVERIFY2(refusal.contains(QLatin1String("the next may be made from")), qPrintable(refusal));
}

void TstBatteryTests::settingsNotUnderstood()
{
    QTemporaryDir dir;
    // Each mistake is of its own kind: group a has an unlisted unit and takes the general
    // schedule, which cannot be read; b names its unit twice but has a schedule of its own; the
    // third name is not allowed; the duration is out of range.
    writeText(dir.filePath(QStringLiteral("config.ini")),
              settingsFor("Enabled=true\nSchedule=now and then\nGroups=a: 1 9; b: 2 2; bad name!: 3\nDuration=500\n"
                          "Schedule.b=weekly on friday at 22\n"));
    CoreObjects objects(dir.path());
    // The problems are joined into one text because their order does not matter here, only that
    // each is told and names the faulty value.
    const QString problems = objects.startProblems().join('\n');
    QVERIFY2(problems.contains(QLatin1String("Duration=500")), qPrintable(problems));
    QVERIFY2(problems.contains(QLatin1String("9 in group a is not a listed unit")), qPrintable(problems));
    QVERIFY2(problems.contains(QLatin1String("unit 2 is in more than one group")), qPrintable(problems));
    QVERIFY2(problems.contains(QLatin1String("\"bad name!\"")), qPrintable(problems));
    QVERIFY2(problems.contains(QLatin1String("\"now and then\" of group a is not understood")), qPrintable(problems));
    // Only b, at its own schedule, is tested.
    QCOMPARE(objects.batteryTests->groups().size(), 1);
    QCOMPARE(objects.batteryTests->groups().first().name, QStringLiteral("b"));
    // The repeated 2 is reported, yet the group is kept with the unit once.
    QCOMPARE(objects.batteryTests->groups().first().units, QVector<int>({2}));
    // The refused 500 is replaced by the default instead of being cut to the nearest permitted
    // value.
    QCOMPARE(objects.batteryTests->groups().first().duration, BatteryTestScheduler::DefaultDuration);
}

QTEST_MAIN(TstBatteryTests)
#include "tst_BatteryTests.moc"
