/*
 * Checks how a log of events is turned, unit by unit, into spans of failed mains and of running on
 * battery, and into the figures counted from them. The table-driven test writes events as offsets
 * from the range's start, makes log records of them, lets HistoryEvents::Compute build the units
 * and compares the spans as offsets again, then the counts FiguresOf gives. The second test builds
 * one longer log by hand to check sums, the longest span, alarm counts and positions. Each test
 * fills its own records, so they share nothing but the constants.
 */
#include "history/HistoryEvents.h"

#include "modbus/RegisterBits.h"
#include "records/EventLogRecords.h"
#include "records/LogUtils.h"

#include <QtTest>

namespace {

const qint64 From = 1767225600; // the range: 2026-01-01 00:00 to 01:00 UTC
const qint64 To = From + 3600;

// One event: seconds from the range's start, the unit (0: the program), the code and the status.
struct Event
{
    // Negative for an event before the range, above 3600 for one after it; both kinds are used to
    // test the edges.
    qint64 at;
    int address;
    LogEvent event;
    quint8 status;
};

const LogEvent Mains = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::MainsVoltAbnormal));
const LogEvent Fan = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::FanFault));
const LogEvent Online = LogUtils::controllerStateEvent(ControllerStates::Online);
const LogEvent Battery = LogUtils::controllerStateEvent(ControllerStates::AccMode);
const LogEvent Bypass = LogUtils::controllerStateEvent(ControllerStates::Bypass);
constexpr quint8 Occur = EventStatus::Occur;
constexpr quint8 Recover = EventStatus::Recover;
constexpr quint8 AtStart = EventStatus::AtStart;

using Spans = QVector<QPair<qint64, qint64>>; // from, to in seconds from the range's start

// Takes From off again so that results compare directly with the offsets written in the rows. The
// test slot has the same name, so inside the class this one has to be called as ::spans.
Spans spans(const QVector<HistoryEvents::Span> &found)
{
    Spans made;
    for (const HistoryEvents::Span &span : found)
        made << qMakePair(span.from - From, span.to - From);
    return made;
}

} // namespace

// Event is no metatype itself, so the vector of it has to be declared before addColumn and QFETCH
// can carry it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QVector<Event>)

// Outages and battery spans of a range from sequences of events, and the figures of the range.
class TstHistoryEvents : public QObject
{
    Q_OBJECT

private slots:
    void spans_data();
    void spans();
    void figures();
};

void TstHistoryEvents::spans_data()
{
    QTest::addColumn<QVector<Event>>("events");
    QTest::addColumn<Spans>("mains");
    QTest::addColumn<Spans>("battery");
    QTest::addColumn<int>("transfers");
    QTest::addColumn<int>("failures");

    QTest::newRow("failure and restoration inside")
        << QVector<Event>{{-100, 1, Online, AtStart}, {600, 1, Mains, Occur}, {605, 1, Battery, Occur},
                          {900, 1, Mains, Recover}, {902, 1, Online, Occur}}
        << Spans{{600, 900}} << Spans{{605, 902}} << 1 << 1;
    QTest::newRow("no restoration: to the range's end")
        << QVector<Event>{{1000, 1, Mains, Occur}, {1001, 1, Battery, Occur}}
        << Spans{{1000, 3600}} << Spans{{1001, 3600}} << 1 << 1;
    // The span is drawn from 0, but the failure itself was not seen in the range, so it is not
    // counted: one span, zero failures.
    QTest::newRow("restoration without a failure: from the range's start")
        << QVector<Event>{{300, 1, Mains, Recover}} << Spans{{0, 300}} << Spans{} << 0 << 0;
    // Spans are cut to the range, so -500 and -499 both become 0. The counts stay at zero because
    // both changes happened before the range.
    QTest::newRow("began before the range")
        << QVector<Event>{{-500, 1, Mains, Occur}, {-499, 1, Battery, Occur}, {200, 1, Mains, Recover},
                          {201, 1, Online, Occur}}
        << Spans{{0, 200}} << Spans{{0, 201}} << 0 << 0;
    QTest::newRow("over before the range")
        << QVector<Event>{{-500, 1, Mains, Occur}, {-400, 1, Mains, Recover}} << Spans{} << Spans{} << 0 << 0;
    // The state found at start opens a span at 10 but is no transfer. Bypass ends that span at 70,
    // the change at 80 opens the next one and is the single transfer, and the repeated state at 90
    // neither splits the span nor counts.
    QTest::newRow("found on battery at start, then bypass")
        << QVector<Event>{{10, 1, Battery, AtStart}, {70, 1, Bypass, Occur}, {80, 1, Battery, Occur},
                          {90, 1, Battery, Occur}, {100, 1, Online, Occur}}
        << Spans{} << Spans{{10, 70}, {80, 100}} << 1 << 0;
    // The stop is logged under address 0 and still ends the open spans of unit 1 at 400. The start
    // at 900 does not reopen them, as no state of the unit follows it.
    QTest::newRow("program stopped: nothing known after")
        << QVector<Event>{{100, 1, Mains, Occur}, {101, 1, Battery, Occur}, {400, 0, LogEvents::ProgramStopped, Occur},
                          {900, 0, LogEvents::ProgramStarted, Occur}}
        << Spans{{100, 400}} << Spans{{101, 400}} << 1 << 1;
    // Only unit 1 is asked for, so what unit 2 did is dropped; the failure at 3700 lies 100 s past
    // the end of the range.
    QTest::newRow("other units and after the range")
        << QVector<Event>{{100, 2, Mains, Occur}, {200, 2, Battery, Occur}, {3700, 1, Mains, Occur}}
        << Spans{} << Spans{} << 0 << 0;
}

void TstHistoryEvents::spans()
{
    QFETCH(QVector<Event>, events);
    QFETCH(Spans, mains);
    QFETCH(Spans, battery);
    QFETCH(int, transfers);
    QFETCH(int, failures);
    EventLogRecords records;
    for (const Event &event : events)
        records.append(EventLogRecord(QDateTime::fromSecsSinceEpoch(From + event.at), quint8(event.address),
                                      event.event, event.status));
    // A unit asked for is in the result even when none of its events fall in the range, as in the
    // last row; one not asked for gets no entry.
    const QMap<int, HistoryEvents::Unit> units = HistoryEvents::Compute(records, From, To, {1});
    QCOMPARE(units.keys(), QList<int>{1});
    QCOMPARE(::spans(units[1].mainsFailed), mains);
    QCOMPARE(::spans(units[1].onBattery), battery);
    const HistoryEvents::Figures figures = HistoryEvents::FiguresOf(units[1]);
    QCOMPARE(figures.transfersToBattery, transfers);
    QCOMPARE(figures.mainsFailures, failures);
}

void TstHistoryEvents::figures()
{
    // Three outages of 60, 300 and 120 s in the range, one before it; fan alarms; a second unit.
    EventLogRecords records;
    const auto add = [&records](qint64 at, int address, LogEvent event, quint8 status) {
        records.append(EventLogRecord(QDateTime::fromSecsSinceEpoch(From + at), quint8(address), event, status));
    };
    // A battery span that is over 900 s before the range: it must add nothing to the transfers,
    // the seconds or the longest span below.
    add(-1000, 1, Battery, Occur);
    add(-900, 1, Online, Occur);
    qint64 at = 100;
    // The length is that of the battery span, not of the outage: with at = 100 and 60 s the
    // battery runs from 101 to 161 and the mains are away from 100 to 162. The next rounds begin
    // at 1100 and 2100.
    for (qint64 length : {60, 300, 120}) {
        add(at, 1, Mains, Occur);
        add(at + 1, 1, Battery, Occur);
        add(at + 1 + length, 1, Online, Occur);
        add(at + 2 + length, 1, Mains, Recover);
        at += 1000;
    }
    // Appended after the outages though earlier in time, so the log is not sorted here and its
    // order can be told apart from that of time.
    add(50, 1, Fan, Occur);
    add(70, 1, Fan, Recover);
    add(2000, 1, Fan, Occur);
    add(2500, 3, Fan, Occur);
    const QMap<int, HistoryEvents::Unit> units = HistoryEvents::Compute(records, From, To, {1, 3});
    const HistoryEvents::Figures one = HistoryEvents::FiguresOf(units[1]);
    QCOMPARE(one.transfersToBattery, 3);
    // 60 + 300 + 120; the 100 s on battery before the range are left out.
    QCOMPARE(one.secondsOnBattery, 480LL);
    QCOMPARE(one.longestOnBattery, 300LL);
    QCOMPARE(one.mainsFailures, 3);
    // Each alarm that came, by kind; the mains alarm is an alarm too.
    QCOMPARE(one.alarmsByKind.value(Fan), 2);
    QCOMPARE(one.alarmsByKind.value(Mains), 3);
    // In the log's order, with where each is in it.
    QCOMPARE(units[1].alarms.first().position, 2);
    // Positions count from 0 and the two state records before the range take 0 and 1, so the first
    // mains failure is at 2. The fan alarm at 50 s is earlier in time but was appended later, so
    // it does not come first.
    QCOMPARE(units[1].alarms.first().event, Mains);
    const HistoryEvents::Figures three = HistoryEvents::FiguresOf(units[3]);
    QCOMPARE(three.alarmsByKind.value(Fan), 1);
    QCOMPARE(three.transfersToBattery, 0);
}

QTEST_GUILESS_MAIN(TstHistoryEvents)
#include "tst_HistoryEvents.moc"
