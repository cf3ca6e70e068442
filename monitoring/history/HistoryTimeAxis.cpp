#include "history/HistoryTimeAxis.h"

#include <QDateTime>

namespace {

constexpr qint64 Minute = 60;
constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;
// Nominal lengths of a month and a year, to choose a step only; their ticks follow the calendar.
constexpr qint64 Month = 30 * Day;
constexpr qint64 Year = 365 * Day;

struct Step
{
    qint64 seconds;
    const char *format;
};

const Step Ladder[] = {
    {1, "hh:mm:ss"},       {2, "hh:mm:ss"},       {5, "hh:mm:ss"},       {10, "hh:mm:ss"},
    {15, "hh:mm:ss"},      {30, "hh:mm:ss"},      {Minute, "hh:mm"},     {2 * Minute, "hh:mm"},
    {5 * Minute, "hh:mm"}, {10 * Minute, "hh:mm"}, {15 * Minute, "hh:mm"}, {30 * Minute, "hh:mm"},
    {Hour, "hh:mm"},       {2 * Hour, "hh:mm"},   {3 * Hour, "hh:mm"},   {6 * Hour, "dd.MM hh:mm"},
    {12 * Hour, "dd.MM hh:mm"}, {Day, "dd.MM"},   {2 * Day, "dd.MM"},    {7 * Day, "dd.MM"},
    {14 * Day, "dd.MM"},   {Month, "MM.yyyy"},    {2 * Month, "MM.yyyy"}, {3 * Month, "MM.yyyy"},
    {6 * Month, "MM.yyyy"}, {Year, "yyyy"},       {2 * Year, "yyyy"},    {5 * Year, "yyyy"},
    {10 * Year, "yyyy"},
};

QDateTime nextTick(const QDateTime &tick, qint64 step);

// The first round local time at or after time for the step.
QDateTime firstTick(qint64 time, qint64 step)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time);
    if (step < Hour) {
        // Whole steps from the hour: the clocks only ever move by whole hours.
        const QDateTime hour(at.date(), QTime(at.time().hour(), 0));
        const qint64 whole = (hour.secsTo(at) + step - 1) / step * step;
        return hour.addSecs(whole);
    }
    if (step < Day) {
        // Local hours that are multiples of the step, as a clock on the wall shows them.
        for (QDateTime tick(at.date(), QTime(0, 0));; tick = nextTick(tick, step)) {
            if (tick >= at)
                return tick;
        }
    }
    if (step < Month) {
        QDate day = at.time() == QTime(0, 0) ? at.date() : at.date().addDays(1);
        // Weeks start on Monday.
        if (step >= 7 * Day)
            day = day.addDays((8 - day.dayOfWeek()) % 7);
        return QDateTime(day, QTime(0, 0));
    }
    const int months = step < Year ? int(step / Month) : 12 * int(step / Year);
    QDate day(at.date().year(), at.date().month(), 1);
    if (QDateTime(day, QTime(0, 0)) < at)
        day = day.addMonths(1);
    // Months counted from January, years from a multiple of the step.
    const int index = day.year() * 12 + day.month() - 1;
    day = day.addMonths((months - index % months) % months);
    return QDateTime(day, QTime(0, 0));
}

QDateTime nextTick(const QDateTime &tick, qint64 step)
{
    if (step < Hour)
        return tick.addSecs(step);
    if (step < Day) {
        const int hour = (tick.time().hour() / int(step / Hour) + 1) * int(step / Hour);
        // An hour the clocks skip is shown as the one they go to.
        const QDateTime next = hour >= 24 ? QDateTime(tick.date().addDays(1), QTime(0, 0))
                                          : QDateTime(tick.date(), QTime(hour, 0));
        return next > tick ? next : QDateTime(tick.date(), QTime(qMin(hour + int(step / Hour), 23), 0));
    }
    if (step < Month) {
        // Whole local days, whatever the clocks did in between.
        return QDateTime(tick.date().addDays(step / Day), QTime(0, 0));
    }
    const int months = step < Year ? int(step / Month) : 12 * int(step / Year);
    return QDateTime(tick.date().addMonths(months), QTime(0, 0));
}

} // namespace

HistoryTimeAxis::Ticks HistoryTimeAxis::For(qint64 from, qint64 to, int pixels, int labelPixels)
{
    Ticks ticks;
    if (to <= from || pixels <= 0)
        return ticks;
    const int most = qMax(1, pixels / qMax(1, labelPixels));
    const Step *chosen = &Ladder[sizeof Ladder / sizeof *Ladder - 1];
    for (const Step &step : Ladder) {
        if ((to - from) / step.seconds <= most) {
            chosen = &step;
            break;
        }
    }
    ticks.step = chosen->seconds;
    ticks.format = QString::fromLatin1(chosen->format);
    for (QDateTime tick = firstTick(from, ticks.step); tick.toSecsSinceEpoch() <= to; tick = nextTick(tick, ticks.step))
        ticks.times.append(tick.toSecsSinceEpoch());
    return ticks;
}
