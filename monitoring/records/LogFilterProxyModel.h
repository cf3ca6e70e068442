#pragma once

#include "records/LogFilter.h"
#include "records/LogSnapshotModel.h"

#include <QAbstractProxyModel>
#include <QVector>

#include <memory>

class JobControl;
class LogTableModel;

// The rows of a log that a filter accepts, newest first. A worker picks them from a copy of the log, and they
// replace the rows shown in one step when it is done, so a view never sees a half-built state and the GUI
// thread never walks millions of records; records logged meanwhile are added after that step. With no filter
// the log's rows are shown as they are, at no cost.
class LogFilterProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit LogFilterProxyModel(QObject *parent = nullptr);
    ~LogFilterProxyModel() override;

    // The source must be a LogTableModel.
    void setSourceModel(QAbstractItemModel *sourceModel) override;

    // The filter whose rows are shown.
    const LogFilter &filter() const { return m_filter; }
    // Starts picking the filter's rows (an empty filter applies at once); one still being picked is dropped.
    void setFilter(const LogFilter &filter);
    bool isFiltering() const { return bool(m_job); }
    // How far the picking has got; null while not filtering.
    std::shared_ptr<const JobControl> filterProgress() const;
    // Stops the picking; the rows shown stay.
    void cancelFiltering();
    // The rows shown now, frozen for a worker.
    LogSnapshotModel::Rows frozenRows() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    // The positions of the records the filter accepts, ascending; empty when cancelled. Progress counts up to
    // the records' count, which the caller gives the control as its total.
    static QVector<int> Select(const LogRecords &records, const LogFilter &filter, JobControl &control);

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
    int positionOfRow(int row) const;
    int sourceRowOf(int position) const;

    LogTableModel *m_log = nullptr;
    LogFilter m_filter;
    QVector<int> m_positions; // ascending, while the filter is not empty
    int m_count = 0;          // the log's records that the rows shown take account of
    bool m_stale = false;     // the log was replaced under a filter: its rows are being picked again
    std::unique_ptr<Job> m_job;
};
