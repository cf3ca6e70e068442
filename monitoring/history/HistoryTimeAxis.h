#pragma once

#include <QString>
#include <QVector>

// The ticks of a time axis in local time at any zoom: a step from a ladder of round ones (seconds, minutes,
// hours, days, weeks, months, years) wide enough for its labels, ticks on round local times (whole minutes, local
// midnight, the first of a month, New Year), and a label form that shows what changes at that step.
class HistoryTimeAxis
{
public:
    struct Ticks
    {
        // Seconds since 1970 UTC.
        QVector<qint64> times;
        // A QDateTime format for the labels.
        QString format;
        qint64 step = 0;
    };

    // Ticks within [from, to], at most one per labelPixels of the pixels given.
    static Ticks For(qint64 from, qint64 to, int pixels, int labelPixels = 90);
};
