#pragma once

#include "records/LogTypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

// When the battery tests of a group of units are due, and whether a unit's may run now: the rules alone, without
// a clock or a bus of their own, so that they are tested on tables.
//
// A recurrence: every N months (1 monthly, 3 quarterly) on the first given weekday of the month at an hour, or
// every N weeks on a weekday at an hour. The units of a group are tested one after another, never two at once.
class TestSchedule
{
    Q_DECLARE_TR_FUNCTIONS(TestSchedule)

public:
    enum class Every { Weeks, Months };
    struct Recurrence
    {
        Every every = Every::Months;
        int count = 1;
        // Qt::DayOfWeek, 1 Monday to 7 Sunday.
        int weekday = 2;
        int hour = 10;
    };

    // What a unit's readings and the group say now.
    struct UnitState
    {
        bool answering = false;
        std::optional<int> charge;
        // When its mains were last lost; invalid when not within the records.
        QDateTime mainsLostAt;
        // Another unit of its group is testing now.
        bool groupTesting = false;
    };

    static constexpr int MinCharge = 90;
    static constexpr qint64 QuietMainsSeconds = 24 * 3600;

    // The first time the recurrence is due after from (local time).
    static QDateTime NextDue(const Recurrence &recurrence, const QDateTime &from);
    // Why the unit's test may not run now; none when it may.
    static std::optional<EventStatus::SkipReason> SkipOf(const UnitState &unit, const QDateTime &now);
    // The same in words, with the unit's figures; empty when it may.
    static QString SkipReason(const UnitState &unit, const QDateTime &now);
    // "monthly on Tuesday at 10:00" and so on, parsed from and written to the settings; false when not understood.
    static bool Parse(const QString &text, Recurrence *recurrence);
    static QString Text(const Recurrence &recurrence);
};
