/*
 * Tests records against an address and a range of seconds worked out once in setDates(), so that
 * accepts() only compares integers.
 */
#include "records/LogFilter.h"

#include <QDateTime>

#include <limits>

void LogFilter::setDates(const QDate &minDate, const QDate &maxDate, bool useMaxDate)
{
    m_hasDates = true;
    m_minDate = minDate;
    m_maxDate = maxDate;
    m_useMaxDate = useMaxDate;
    // An invalid first day is after every record: nothing passes, as no date can be compared with it.
    m_from = minDate.isValid() ? minDate.startOfDay().toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    // The end is exclusive: 1 May to 1 May runs to the start of 2 May, however long the day is. An
    // invalid last day lets nothing pass.
    m_until = useMaxDate ? (maxDate.isValid() ? maxDate.addDays(1).startOfDay().toSecsSinceEpoch()
                                              : std::numeric_limits<qint64>::min())
                         : std::numeric_limits<qint64>::max();
}

bool LogFilter::accepts(quint8 address, qint64 time) const
{
    if (m_address >= 0 && address != m_address)
        return false;
    return !m_hasDates || (time >= m_from && time < m_until);
}

bool LogFilter::operator==(const LogFilter &other) const
{
    if (m_address != other.m_address || m_hasDates != other.m_hasDates)
        return false;
    // Only the bounds count, so a last day that is not used makes no difference.
    return !m_hasDates || (m_from == other.m_from && m_until == other.m_until);
}
