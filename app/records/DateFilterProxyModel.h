#pragma once

#include <QDate>
#include <QSortFilterProxyModel>

// Keeps the log rows whose local date lies in a range of whole days, both ends included.
class DateFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit DateFilterProxyModel(int dateColumn, QObject *parent = nullptr);

    void setDateFilter(const QDate &minDate, const QDate &maxDate, bool useMaxDate);
    void resetDateFilter();

protected:
    void refilter();
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_dateColumn;
    QDate m_minDate;
    QDate m_maxDate;
    bool m_useMaxDate = false;
    bool m_enabled = false;
    // The range as seconds since 1970 UTC: from the start of the first day to the start of the day after
    // the last, so rows compare by their stored time instead of parsing their text.
    qint64 m_from = 0;
    qint64 m_until = 0;
};
