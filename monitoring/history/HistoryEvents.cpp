/*
 * Replays the event log from its first record and turns events into spans per unit. Compute keeps
 * one Open for the battery and one for the mains of each unit; an event opens it, and close() ends
 * it, cuts it to the range and appends it. Records before the range are replayed too, since they
 * decide what is open when it begins. FiguresOf then sums up a unit without the log.
 */
#include "history/HistoryEvents.h"

#include "modbus/RegisterBits.h"
#include "records/EventLogRecords.h"
#include "records/EventVocabulary.h"
#include "records/LogUtils.h"

namespace {

bool isAlarm(LogEvent event)
{
    return event >= EventVocabulary::UpsAlarmFirst && event < EventVocabulary::ProgramFirst
           && (event < 94 || event >= EventVocabulary::MonitorAlarmFirst);
}

// A span being followed: open since a time, or closed.
struct Open
{
    bool open = false;
    qint64 since = 0;
    // False when the log does not tell when it began.
    bool sinceKnown = true;
};

// With a range of 1000 to 2000, a span open since 400 and closed at 1300 becomes 1000 to 1300 and
// does not count as started in the range.
void close(QVector<HistoryEvents::Span> *spans, Open *open, qint64 at, qint64 from, qint64 to)
{
    if (!open->open)
        return;
    // Closed even when the span falls outside the range and is dropped, so that the next event can
    // open a new one.
    open->open = false;
    if (at <= from || open->since >= to)
        return;
    spans->append({qMax(open->since, from), qMin(at, to), open->sinceKnown && open->since >= from});
}

} // namespace

QMap<int, HistoryEvents::Unit> HistoryEvents::Compute(const EventLogRecords &records, qint64 from, qint64 to,
                                                      const QVector<int> &addresses)
{
    const LogEvent mainsEvent = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::MainsVoltAbnormal));
    const LogEvent batteryEvent = LogUtils::controllerStateEvent(ControllerStates::AccMode);
    QMap<int, Unit> units;
    QMap<int, Open> battery;
    QMap<int, Open> mains;
    for (int address : addresses)
        units.insert(address, Unit());
    for (int position = 0; position < records.count(); ++position) {
        const EventLogRecord &record = records.at(position);
        const qint64 time = record.time();
        // Skipped rather than ending the loop, so a later record with an earlier time is still
        // read.
        if (time >= to)
            continue;
        const LogEvent event = record.event();
        if (record.address() == LogEvents::ProgramAddress) {
            if (event == LogEvents::ProgramStopped) {
                for (auto unit = units.begin(); unit != units.end(); ++unit) {
                    close(&unit->onBattery, &battery[unit.key()], time, from, to);
                    close(&unit->mainsFailed, &mains[unit.key()], time, from, to);
                }
            }
            continue;
        }
        const auto unit = units.find(record.address());
        if (unit == units.end())
            continue;
        const bool occurs = record.status() == EventStatus::Occur || record.status() == EventStatus::AtStart;
        // Of these events only batteryEvent opens a span; any other ends it, whatever the record's
        // status.
        if (event <= ControllerStates::Error) {
            Open &open = battery[unit.key()];
            // Found so at the program's start: what came before is unknown, so no transfer is counted.
            if (event == batteryEvent && !open.open)
                open = {true, time, record.status() != EventStatus::AtStart};
            else if (event != batteryEvent)
                close(&unit->onBattery, &open, time, from, to);
        } else if (event == mainsEvent) {
            Open &open = mains[unit.key()];
            if (occurs && !open.open) {
                open = {true, time, record.status() != EventStatus::AtStart};
            } else if (record.status() == EventStatus::Recover && !open.open) {
                // The log begins during the failure.
                open = {true, from, false};
                // With sinceKnown false the span does not count as a failure begun in the range,
                // although it starts at from. For a recovery at or before from, close() drops it.
                close(&unit->mainsFailed, &open, time, from, to);
            } else if (record.status() == EventStatus::Recover) {
                close(&unit->mainsFailed, &open, time, from, to);
            }
        }
        // Alarms found at the program's start count as well; recoveries do not.
        if (isAlarm(event) && occurs && time >= from)
            unit->alarms.append({time, event, position});
    }
    for (auto unit = units.begin(); unit != units.end(); ++unit) {
        close(&unit->onBattery, &battery[unit.key()], to, from, to);
        close(&unit->mainsFailed, &mains[unit.key()], to, from, to);
    }
    return units;
}

HistoryEvents::Figures HistoryEvents::FiguresOf(const Unit &unit)
{
    Figures figures;
    for (const Span &span : unit.onBattery) {
        // A bool added as 0 or 1: spans 1000 to 1300, begun earlier, and 1500 to 1560, begun
        // inside, give one transfer, 360 seconds and a longest of 300.
        figures.transfersToBattery += span.startsInRange;
        figures.secondsOnBattery += span.to - span.from;
        figures.longestOnBattery = qMax(figures.longestOnBattery, span.to - span.from);
    }
    for (const Span &span : unit.mainsFailed)
        figures.mainsFailures += span.startsInRange;
    for (const Alarm &alarm : unit.alarms)
        ++figures.alarmsByKind[alarm.event];
    return figures;
}
