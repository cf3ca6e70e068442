#include "battery/TestSchedule.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const char *const Weekdays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// The first day of the month at the weekday, at the hour.
QDateTime firstWeekdayOf(int year, int month, const TestSchedule::Recurrence &recurrence)
{
    QDate day(year, month, 1);
    while (day.dayOfWeek() != recurrence.weekday)
        day = day.addDays(1);
    return QDateTime(day, QTime(recurrence.hour, 0));
}

} // namespace

QDateTime TestSchedule::NextDue(const Recurrence &recurrence, const QDateTime &from)
{
    if (recurrence.every == Every::Weeks) {
        QDate day = from.date();
        while (day.dayOfWeek() != recurrence.weekday)
            day = day.addDays(1);
        QDateTime due(day, QTime(recurrence.hour, 0));
        if (due <= from)
            due = due.addDays(7);
        // Counted in whole periods from the first Monday of 2000, so that "every 2 weeks" is the same weeks
        // whenever the program starts.
        const QDate epoch(2000, 1, 3);
        while ((epoch.daysTo(due.date()) / 7) % recurrence.count != 0)
            due = due.addDays(7);
        return due;
    }
    int year = from.date().year();
    int month = from.date().month();
    // The months counted from January 2000, for the same reason.
    const auto onPeriod = [&recurrence](int y, int m) { return ((y - 2000) * 12 + m - 1) % recurrence.count == 0; };
    for (int step = 0; step < 1200; ++step) {
        if (onPeriod(year, month)) {
            const QDateTime due = firstWeekdayOf(year, month, recurrence);
            if (due > from)
                return due;
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return {};
}

std::optional<EventStatus::SkipReason> TestSchedule::SkipOf(const UnitState &unit, const QDateTime &now)
{
    using Reason = EventStatus::SkipReason;
    if (!unit.answering)
        return Reason::NotAnswering;
    if (unit.groupTesting)
        return Reason::GroupTesting;
    if (!unit.charge)
        return Reason::ChargeUnknown;
    if (*unit.charge < MinCharge)
        return Reason::ChargeLow;
    if (unit.mainsLostAt.isValid() && unit.mainsLostAt.secsTo(now) < QuietMainsSeconds)
        return Reason::MainsLostRecently;
    return std::nullopt;
}

QString TestSchedule::SkipReason(const UnitState &unit, const QDateTime &now)
{
    // The same order as SkipOf's.
    if (!unit.answering)
        return tr("the unit does not answer");
    if (unit.groupTesting)
        return tr("another unit of its group is testing");
    if (!unit.charge)
        return tr("its charge is not known");
    if (*unit.charge < MinCharge)
        return tr("its charge is %1 %, under %2 %").arg(*unit.charge).arg(MinCharge);
    if (unit.mainsLostAt.isValid() && unit.mainsLostAt.secsTo(now) < QuietMainsSeconds)
        return tr("its mains were lost in the last 24 hours");
    return QString();
}

bool TestSchedule::Parse(const QString &text, Recurrence *recurrence)
{
    // "monthly on tuesday at 10", "every 3 months on monday at 9", "weekly on friday at 22",
    // "every 2 weeks on sunday at 3".
    static const QRegularExpression form(
        QStringLiteral("^\\s*(monthly|weekly|every\\s+(\\d+)\\s+(months|weeks))\\s+on\\s+(\\w+)\\s+at\\s+(\\d{1,2})(?::00)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    Recurrence made;
    const QString kind = match.captured(1).toLower();
    made.every = kind.startsWith(QLatin1String("week")) || match.captured(3).toLower() == QLatin1String("weeks")
                     ? Every::Weeks
                     : Every::Months;
    made.count = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    made.weekday = 0;
    for (int day = 0; day < 7; ++day) {
        if (match.captured(4).toLower() == QLatin1String(Weekdays[day]))
            made.weekday = day + 1;
    }
    made.hour = match.captured(5).toInt();
    if (made.weekday == 0 || made.count < 1 || made.count > 24 || made.hour > 23)
        return false;
    *recurrence = made;
    return true;
}

QString TestSchedule::Text(const Recurrence &recurrence)
{
    const QString every = recurrence.count == 1 ? QString::fromLatin1(recurrence.every == Every::Weeks ? "weekly" : "monthly")
                                                : QStringLiteral("every %1 %2").arg(recurrence.count).arg(
                                                      recurrence.every == Every::Weeks ? "weeks" : "months");
    return QStringLiteral("%1 on %2 at %3")
        .arg(every, QLatin1String(Weekdays[recurrence.weekday - 1]))
        .arg(recurrence.hour);
}
