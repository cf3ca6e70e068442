#include "records/DateFilterProxyModel.h"

#include "records/LogRoles.h"
#include "util/Utils.h"

#include <limits>

DateFilterProxyModel::DateFilterProxyModel(int dateColumn, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_dateColumn(dateColumn)
{
}

void DateFilterProxyModel::setDateFilter(const QDate &minDate, const QDate &maxDate, bool useMaxDate)
{
    m_minDate = minDate;
    m_maxDate = maxDate;
    m_useMaxDate = useMaxDate;
    m_enabled = true;
    // An invalid first day is after every row: nothing passes, as no row's date can be compared with it.
    m_from = minDate.isValid() ? minDate.startOfDay().toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    m_until = useMaxDate ? (maxDate.isValid() ? maxDate.addDays(1).startOfDay().toSecsSinceEpoch()
                                              : std::numeric_limits<qint64>::min())
                         : std::numeric_limits<qint64>::max();
    refilter();
}

void DateFilterProxyModel::resetDateFilter()
{
    m_enabled = false;
    refilter();
}

void DateFilterProxyModel::refilter()
{
    // A layout change rather than row removals: a proxy or view behind this one rebuilds its mapping once
    // instead of once per removed range, which over millions of rows is the difference of hours.
    invalidate();
}

bool DateFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_enabled)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, m_dateColumn, sourceParent);
    const QVariant time = index.data(LogRoles::TimeRole);
    if (time.isValid()) {
        const qint64 seconds = time.toLongLong();
        return seconds >= m_from && seconds < m_until;
    }
    // Models without stored times: the date of the displayed text.
    const QDate date = QDateTime::fromString(index.data(Qt::DisplayRole).toString(), Utils::DateTimeFormat).date();
    if (!date.isValid() || !m_minDate.isValid() || date < m_minDate)
        return false;
    return !m_useMaxDate || date <= m_maxDate;
}
