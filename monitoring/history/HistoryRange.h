#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QVector>

// The time ranges the history is looked at over: the last hour, day, week, month or year up to now, the whole
// log, or whole local days between two dates.
class HistoryRange
{
    Q_DECLARE_TR_FUNCTIONS(HistoryRange)

public:
    enum class Preset { LastHour, LastDay, LastWeek, LastMonth, LastYear, All, Dates };

    static QVector<Preset> Presets();
    static QString Label(Preset preset);

    // [from, to) in seconds since 1970 UTC. The "last" ranges end at now and go back by the calendar (a month
    // back from 31 March is the last of February); All covers the log's first to its last record; Dates takes
    // first to last as whole local days, in either order.
    static QPair<qint64, qint64> Of(Preset preset, qint64 now, qint64 logFirst, qint64 logLast,
                                   const QDate &first = QDate(), const QDate &last = QDate());
};
