#pragma once

#include "records/LogTypes.h"

#include <QMap>
#include <QVector>

class EventLogRecords;

// What the event log says of the units over a time range: when each was on battery and when its mains had
// failed, as spans, and its alarms as moments; and the figures an operator asks of a range.
class HistoryEvents
{
public:
    struct Span
    {
        // Seconds since 1970 UTC, cut to the range.
        qint64 from = 0;
        qint64 to = 0;
        // Whether the span began inside the range with a transfer or a failure seen there (not one found so when
        // the program started).
        bool startsInRange = false;
    };

    struct Alarm
    {
        qint64 time = 0;
        LogEvent event = 0;
        // The record's position in the event log, for the Event Log page to select it.
        int position = 0;
    };

    struct Unit
    {
        QVector<Span> onBattery;
        QVector<Span> mainsFailed;
        QVector<Alarm> alarms;
    };

    struct Figures
    {
        int transfersToBattery = 0;
        qint64 secondsOnBattery = 0;
        qint64 longestOnBattery = 0;
        int mainsFailures = 0;
        // Alarms that came during the range, by event code.
        QMap<LogEvent, int> alarmsByKind;
    };

    // Reads the log from its start, as a span may have begun long before the range. A span the log does not end
    // runs to the range's end, or to the program's stop, after which nothing is known; a restoration with no
    // failure before it in the log starts its span at the range's start.
    static QMap<int, Unit> Compute(const EventLogRecords &records, qint64 from, qint64 to,
                                   const QVector<int> &addresses);
    static Figures FiguresOf(const Unit &unit);
};
