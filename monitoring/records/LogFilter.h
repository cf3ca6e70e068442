#pragma once

#include <QDate>

// Which log records a page shows: those of one address or all, and those of a range of whole local days or
// all. A value that a worker may test millions of records against.
class LogFilter
{
public:
    // -1 for every address.
    int address() const { return m_address; }
    void setAddress(int address) { m_address = address < 0 ? -1 : address; }

    bool hasDates() const { return m_hasDates; }
    QDate minDate() const { return m_minDate; }
    QDate maxDate() const { return m_maxDate; }
    bool usesMaxDate() const { return m_useMaxDate; }
    // Both ends included; without useMaxDate every day from minDate on.
    void setDates(const QDate &minDate, const QDate &maxDate, bool useMaxDate);
    void clearDates() { m_hasDates = false; }

    bool isEmpty() const { return m_address < 0 && !m_hasDates; }
    bool accepts(quint8 address, qint64 time) const;

    bool operator==(const LogFilter &other) const;
    bool operator!=(const LogFilter &other) const { return !(*this == other); }

private:
    int m_address = -1;
    bool m_hasDates = false;
    QDate m_minDate;
    QDate m_maxDate;
    bool m_useMaxDate = false;
    // The range as seconds since 1970 UTC: from the start of the first day to the start of the day after
    // the last, so records compare by their stored time.
    qint64 m_from = 0;
    qint64 m_until = 0;
};
