/*
 * Maps table rows to log positions, with the newest record at row 0. Without a filter a row is
 * worked out from the counts; with one, it is looked up in an ascending list of accepted
 * positions. setFilter() hands a snapshot to a worker running Select(), and finishJob() swaps the
 * result in after testing the records logged since. Later records come through onRowsInserted(),
 * which goes on from m_count, so m_count must move together with the rows. The worker gets copies
 * and never touches the model's members.
 */
#include "records/LogFilterProxyModel.h"

#include "async/JobControl.h"
#include "records/LogTableModel.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

// One run of the worker. The control is shared because the worker may outlive the job; deleting
// the watcher keeps a dropped run from reaching finishJob().
struct LogFilterProxyModel::Job
{
    LogFilter filter;
    int count = 0; // the log's records the worker looks at
    std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
    QFutureWatcher<Selection> watcher;
};

LogFilterProxyModel::LogFilterProxyModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

// Cancelling does not wait: the worker holds its own references to the records and the control,
// and nothing of this model.
LogFilterProxyModel::~LogFilterProxyModel()
{
    if (m_job)
        m_job->control->cancel();
}

void LogFilterProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    auto *log = qobject_cast<LogTableModel *>(sourceModel);
    Q_ASSERT(log || !sourceModel);
    if (m_job) {
        m_job->control->cancel();
        m_job.reset();
        emit filteringFinished();
    }
    beginResetModel();
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(log);
    m_log = log;
    m_filter = LogFilter();
    m_positions = {};
    m_matching = 0;
    m_stale = false;
    m_count = m_log ? m_log->records().count() : 0;
    m_shown = qMin(m_count, m_limit);
    if (m_log) {
        connect(m_log, &QAbstractItemModel::rowsInserted, this, &LogFilterProxyModel::onRowsInserted);
        connect(m_log, &QAbstractItemModel::modelAboutToBeReset, this, &LogFilterProxyModel::onAboutToBeReset);
        connect(m_log, &QAbstractItemModel::modelReset, this, &LogFilterProxyModel::onReset);
    }
    endResetModel();
}

std::shared_ptr<const JobControl> LogFilterProxyModel::filterProgress() const
{
    return m_job ? m_job->control : nullptr;
}

void LogFilterProxyModel::setFilter(const LogFilter &filter)
{
    if (!filter.isEmpty()) {
        startJob(filter);
        return;
    }
    if (m_job) {
        m_job->control->cancel();
        m_job.reset();
        emit filteringFinished();
    }
    showAll();
}

void LogFilterProxyModel::cancelFiltering()
{
    if (!m_job)
        return;
    m_job->control->cancel();
    m_job.reset();
    // Rows of a replaced log cannot stay: the whole log is shown rather than a part of it.
    if (m_stale)
        showAll();
    emit filteringFinished();
}

void LogFilterProxyModel::showAll()
{
    beginResetModel();
    m_filter = LogFilter();
    m_positions = {};
    m_matching = 0;
    m_stale = false;
    m_count = m_log ? m_log->records().count() : 0;
    m_shown = qMin(m_count, m_limit);
    endResetModel();
    emit filterApplied();
}

void LogFilterProxyModel::startJob(const LogFilter &filter)
{
    if (!m_log)
        return;
    // A restart replaces the run without a second filteringStarted(), so that one
    // filteringFinished() closes the whole chain.
    const bool restarted = bool(m_job);
    if (restarted)
        m_job->control->cancel();
    m_job = std::make_unique<Job>();
    m_job->filter = filter;
    std::shared_ptr<const LogRecords> records = m_log->snapshot();
    // Taken from the same snapshot that the worker reads, as finishJob() goes on at exactly this
    // position.
    m_job->count = records->count();
    std::shared_ptr<JobControl> control = m_job->control;
    control->setTotal(records->count());
    // Connected before the future is set, so that a run that ends at once is not missed.
    connect(&m_job->watcher, &QFutureWatcher<Selection>::finished, this, &LogFilterProxyModel::finishJob);
    control->publish();
    m_job->watcher.setFuture(QtConcurrent::run([records, filter, control, limit = m_limit] {
        control->receive();
        Selection selection = Select(*records, filter, *control, limit);
        control->publish();
        return selection;
    }));
    if (!restarted)
        emit filteringStarted();
}

LogFilterProxyModel::Selection LogFilterProxyModel::Select(const LogRecords &records, const LogFilter &filter,
                                                          JobControl &control, int limit)
{
    constexpr int Step = 65536;
    Selection selection;
    QVector<int> &positions = selection.positions;
    const int count = records.count();
    for (int start = 0; start < count; start += Step) {
        if (control.isCancelled())
            return {};
        const int end = qMin(count, start + Step);
        records.scan(start, end, [&](int position, quint8 address, qint64 time) {
            if (filter.accepts(address, time))
                positions.append(position);
        });
        // Only the newest are kept: dropped in bulk, so that each costs once.
        if (positions.size() >= 2 * qint64(limit) || (end == count && positions.size() > limit)) {
            // Dropped positions are counted here and the rest after the loop. With a limit of
            // 500000 and 1040000 positions, 540000 are counted and dropped and 500000 stay. The
            // 64-bit product in the test keeps twice INT_MAX from overflowing.
            selection.matching += positions.size() - limit;
            positions.remove(0, positions.size() - limit);
        }
        control.setDone(end);
    }
    selection.matching += positions.size();
    positions.squeeze();
    return selection;
}

void LogFilterProxyModel::finishJob()
{
    m_job->control->receive();
    Selection selection = m_job->watcher.result();
    const LogFilter filter = m_job->filter;
    const int seen = m_job->count;
    // The job goes before the signals below, so isFiltering() is already false for whoever they
    // reach.
    m_job.reset();
    // Records logged while the worker ran.
    const LogRecords &records = m_log->records();
    // If the worker saw 1000 records and the log now has 1010, positions 1000 to 1009 are tested
    // here; they come after the worker's, so the list stays ascending.
    records.scan(seen, records.count(), [&](int position, quint8 address, qint64 time) {
        if (filter.accepts(address, time)) {
            selection.positions.append(position);
            ++selection.matching;
        }
    });
    if (selection.positions.size() > m_limit)
        selection.positions.remove(0, selection.positions.size() - m_limit);
    beginResetModel();
    m_filter = filter;
    m_positions = std::move(selection.positions);
    m_matching = selection.matching;
    m_count = records.count();
    m_shown = qMin(m_count, m_limit);
    m_stale = false;
    endResetModel();
    emit filterApplied();
    emit filteringFinished();
}

void LogFilterProxyModel::onRowsInserted()
{
    const LogRecords &records = m_log->records();
    const int count = records.count();
    if (m_filter.isEmpty()) {
        if (count > m_count) {
            // New records take the top rows: with 100 counted and 103 in the log, rows 0 to 2 are
            // inserted.
            beginInsertRows(QModelIndex(), 0, count - m_count - 1);
            m_shown += count - m_count;
            m_count = count;
            endInsertRows();
            dropOldest();
        }
        return;
    }
    QVector<int> accepted;
    records.scan(m_count, count, [&](int position, quint8 address, qint64 time) {
        if (m_filter.accepts(address, time))
            accepted.append(position);
    });
    m_count = count;
    if (accepted.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, accepted.size() - 1);
    // The end of the list is the top of the table, so appending here matches the rows announced
    // from 0.
    m_positions += accepted;
    m_matching += accepted.size();
    endInsertRows();
    dropOldest();
}

// Runs after an insertion has ended, so the table may exceed the limit for a moment. The bottom
// rows are the front of the list: with 500003 rows and a limit of 500000, rows 500000 to 500002
// go, which are the first three positions.
void LogFilterProxyModel::dropOldest()
{
    const int shown = rowCount();
    if (shown <= m_limit)
        return;
    beginRemoveRows(QModelIndex(), m_limit, shown - 1);
    if (m_filter.isEmpty())
        m_shown = m_limit;
    else
        m_positions.remove(0, shown - m_limit);
    endRemoveRows();
}

// The reset opened here is closed in onReset(), so that views do not use the old rows while the
// log changes.
void LogFilterProxyModel::onAboutToBeReset()
{
    beginResetModel();
}

void LogFilterProxyModel::onReset()
{
    m_count = m_log->records().count();
    m_shown = qMin(m_count, m_limit);
    m_positions = {};
    m_matching = 0;
    if (m_filter.isEmpty()) {
        endResetModel();
        return;
    }
    // Until the rows are picked again only records logged from now on are shown.
    m_stale = true;
    endResetModel();
    startJob(m_job ? m_job->filter : m_filter);
}

// Takes the filter shown, not one still being picked, and leaves the positions empty for
// Rows::pick() to fill in a worker.
LogSnapshotModel::Rows LogFilterProxyModel::frozenRows() const
{
    LogSnapshotModel::Rows rows;
    if (!m_log)
        return rows;
    rows.records = m_log->snapshot();
    rows.all = m_filter.isEmpty();
    rows.filter = m_filter;
    return rows;
}

QModelIndex LogFilterProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex LogFilterProxyModel::parent(const QModelIndex &) const
{
    return {};
}

int LogFilterProxyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_filter.isEmpty() ? m_shown : m_positions.size();
}

int LogFilterProxyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_log ? 0 : m_log->columnCount();
}

// Row 0 is the highest position: with 100 records counted it is 99, and with positions 3, 8 and 12
// it is 12. Counting from m_count, not from the log's own count, holds the rows still until their
// insertion is announced here. The row must be in range.
int LogFilterProxyModel::positionOfRow(int row) const
{
    return m_filter.isEmpty() ? m_count - 1 - row : m_positions.at(m_positions.size() - 1 - row);
}

// The log's table is newest first too, but over its current count, which may be ahead of m_count.
int LogFilterProxyModel::sourceRowOf(int position) const
{
    return m_log->records().count() - 1 - position;
}

QVariant LogFilterProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return m_log->records().data(positionOfRow(index.row()), index.column(), role);
}

QVariant LogFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_log)
        return {};
    if (orientation == Qt::Horizontal)
        return m_log->headerData(section, orientation, role);
    if (section < 0 || section >= rowCount())
        return {};
    return m_log->headerData(sourceRowOf(positionOfRow(section)), orientation, role);
}

QModelIndex LogFilterProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_log || proxyIndex.row() >= rowCount())
        return {};
    return m_log->index(sourceRowOf(positionOfRow(proxyIndex.row())), proxyIndex.column());
}

QModelIndex LogFilterProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_log)
        return {};
    const int position = m_log->records().count() - 1 - sourceIndex.row();
    // The log may already hold records that the rows here do not take account of yet.
    if (position < 0 || position >= m_count)
        return {};
    // With 100 records and 40 rows shown, positions below 60 have no row.
    if (m_filter.isEmpty() && position < m_count - m_shown)
        return {};
    if (m_filter.isEmpty())
        return index(m_count - 1 - position, sourceIndex.column());
    const auto found = std::lower_bound(m_positions.cbegin(), m_positions.cend(), position);
    if (found == m_positions.cend() || *found != position)
        return {};
    // Counted from the end: among 3, 8 and 12, position 8 gives row 1.
    return index(int(m_positions.cend() - found) - 1, sourceIndex.column());
}
