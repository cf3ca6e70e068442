#pragma once

#include "records/LogFilter.h"
#include "records/LogSnapshotModel.h"

#include <QAbstractProxyModel>
#include <QVector>

#include <climits>
#include <memory>

class JobControl;
class LogTableModel;

// The rows of a log that a filter accepts, newest first, at most rowLimit() of them (the newest): a table's
// header costs memory for every row it has, and no one scrolls through fifty million rows; dates reach the
// older ones. A worker picks them from a copy of the log, and they replace the rows shown in one step when it is
// done, so a view never sees a half-built state and the GUI thread never walks millions of records; records
// logged meanwhile are added after that step. With no filter the log's rows are shown as they are, at no cost.
class LogFilterProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    static constexpr int DefaultRowLimit = 500000;

    explicit LogFilterProxyModel(QObject *parent = nullptr);
    ~LogFilterProxyModel() override;

    // The source must be a LogTableModel.
    void setSourceModel(QAbstractItemModel *sourceModel) override;

    int rowLimit() const { return m_limit; }
    // Applies from the next filter or reset of the log.
    void setRowLimit(int limit) { m_limit = qMax(1, limit); }
    // The records the filter accepts (every record without a filter), shown or not.
    int matchingCount() const { return m_filter.isEmpty() ? m_count : m_matching; }
    bool isLimited() const { return matchingCount() > rowCount(); }

    // The filter whose rows are shown.
    const LogFilter &filter() const { return m_filter; }
    // Starts picking the filter's rows (an empty filter applies at once); one still being picked is dropped.
    void setFilter(const LogFilter &filter);
    bool isFiltering() const { return bool(m_job); }
    // How far the picking has got; null while not filtering.
    std::shared_ptr<const JobControl> filterProgress() const;
    // Stops the picking; the rows shown stay.
    void cancelFiltering();
    // Every record the filter accepts (not only the rows shown), frozen for a worker.
    LogSnapshotModel::Rows frozenRows() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    struct Selection
    {
        QVector<int> positions; // ascending: the newest accepted records, at most the limit
        int matching = 0;       // every accepted record
    };
    // The records the filter accepts; empty when cancelled. Progress counts up to the records' count, which the
    // caller gives the control as its total.
    static Selection Select(const LogRecords &records, const LogFilter &filter, JobControl &control,
                            int limit = INT_MAX);

signals:
    void filteringStarted();
    // The picking ended: its rows are shown, or it was cancelled.
    void filteringFinished();
    // Other rows are shown, under filter().
    void filterApplied();

private:
    struct Job;

    void startJob(const LogFilter &filter);
    void finishJob();
    void showAll();
    void onRowsInserted();
    void onAboutToBeReset();
    void onReset();
    // Rows beyond the limit go from the bottom.
    void dropOldest();
    int positionOfRow(int row) const;
    int sourceRowOf(int position) const;

    LogTableModel *m_log = nullptr;
    LogFilter m_filter;
    int m_limit = DefaultRowLimit;
    QVector<int> m_positions; // ascending, while the filter is not empty
    int m_matching = 0;       // records the filter accepts, while it is not empty
    int m_count = 0;          // the log's records that the rows shown take account of
    int m_shown = 0;          // rows shown while the filter is empty
    bool m_stale = false;     // the log was replaced under a filter: its rows are being picked again
    std::unique_ptr<Job> m_job;
};
