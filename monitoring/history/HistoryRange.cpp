/*
 * Turns a chosen preset into a half-open range of seconds and gives its label. The range is worked
 * out from the caller's now and log limits, without reading the clock, so equal arguments give
 * equal ranges within one time zone.
 */
#include "history/HistoryRange.h"

#include <QDateTime>

QVector<HistoryRange::Preset> HistoryRange::Presets()
{
    return {Preset::LastHour, Preset::LastDay, Preset::LastWeek, Preset::LastMonth,
            Preset::LastYear, Preset::All,     Preset::Dates};
}

QString HistoryRange::Label(Preset preset)
{
    switch (preset) {
    case Preset::LastHour:
        return tr("Last hour");
    case Preset::LastDay:
        return tr("Last 24 hours");
    case Preset::LastWeek:
        return tr("Last 7 days");
    case Preset::LastMonth:
        return tr("Last month");
    case Preset::LastYear:
        return tr("Last year");
    case Preset::All:
        return tr("Whole log");
    case Preset::Dates:
        return tr("Dates...");
    }
    return {};
}

QPair<qint64, qint64> HistoryRange::Of(Preset preset, qint64 now, qint64 logFirst, qint64 logLast,
                                      const QDate &first, const QDate &last)
{
    const QDateTime end = QDateTime::fromSecsSinceEpoch(now);
    switch (preset) {
    case Preset::LastHour:
        return {now - 3600, now};
    case Preset::LastDay:
        // Fixed seconds, so across a clock change the range starts at another hour of the day than
        // now.
        return {now - 86400, now};
    case Preset::LastWeek:
        return {now - 7 * 86400, now};
    case Preset::LastMonth:
        return {end.addMonths(-1).toSecsSinceEpoch(), now};
    case Preset::LastYear:
        return {end.addYears(-1).toSecsSinceEpoch(), now};
    case Preset::All:
        // The last record inside the range; an empty log gives an empty range.
        return {logFirst, logLast < logFirst ? logFirst : logLast + 1};
    case Preset::Dates: {
        // An invalid date sorts before every valid one, so from is invalid when either date is,
        // and one check covers both.
        const QDate from = qMin(first, last);
        const QDate to = qMax(first, last);
        if (!from.isValid())
            return {now, now};
        // The midnight after the last day is the exclusive end: 3 to 5 May runs from 3 May 00:00
        // to 6 May 00:00.
        return {QDateTime(from, QTime(0, 0)).toSecsSinceEpoch(), QDateTime(to.addDays(1), QTime(0, 0)).toSecsSinceEpoch()};
    }
    }
    return {now, now};
}
