#include "records/LogTableModel.h"

#include "async/JobControl.h"

#include <QFutureWatcher>
#include <QtConcurrent>

struct LogTableModel::Load
{
    struct Result
    {
        std::shared_ptr<LogRecords> records;
        QString error;
    };
    std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
    QFutureWatcher<Result> watcher;
};

LogTableModel::LogTableModel(const QString &path, int recordSize, std::unique_ptr<LogRecords> records,
                             QObject *parent)
    : QAbstractTableModel(parent)
    , m_file(path, recordSize)
    , m_records(std::move(records))
{
}

LogTableModel::~LogTableModel()
{
    // A worker still reading keeps only its own records, which go with it.
    if (m_loading)
        m_loading->control->cancel();
}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records->count();
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_records->columnCount();
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records->count())
        return {};
    return m_records->data(positionOfRow(index.row()), index.column(), role);
}

std::shared_ptr<const LogRecords> LogTableModel::snapshot() const
{
    return m_records->copy();
}

std::shared_ptr<const JobControl> LogTableModel::loadProgress() const
{
    return m_loading ? m_loading->control : nullptr;
}

void LogTableModel::load()
{
    if (m_loading)
        return;
    m_loading = std::make_unique<Load>();
    // Only the records in the file before this run: those logged since are in memory already (written, or
    // still waiting to be), and those appended from here on will be.
    const qint64 inFile = m_file.recordCount();
    const qint64 written = qMax<qint64>(0, m_records->count() - m_file.pendingRecords());
    const qint64 limit = qMax<qint64>(0, inFile - written);
    const QString path = m_file.path();
    const int recordSize = m_file.recordSize();
    std::shared_ptr<LogRecords> records = m_records->createEmpty();
    std::shared_ptr<JobControl> control = m_loading->control;
    control->setTotal(limit);
    connect(&m_loading->watcher, &QFutureWatcher<Load::Result>::finished, this, &LogTableModel::finishLoad);
    control->publish();
    m_loading->watcher.setFuture(QtConcurrent::run([path, recordSize, limit, records, control] {
        control->receive();
        Load::Result result{records, {}};
        // On a failure the error says why; the records read before it stay.
        LogFile::Read(path, recordSize, limit, [&](const char *bytes, int count) {
            if (control->isCancelled())
                return false;
            records->appendBytes(bytes, count);
            control->setDone(records->count());
            return true;
        }, &result.error);
        control->publish();
        return result;
    }));
}

void LogTableModel::finishLoad()
{
    m_loading->control->receive();
    const Load::Result result = m_loading->watcher.result();
    m_loading.reset();
    result.records->appendAll(*m_records);
    setRecords(result.records);
    if (!result.error.isEmpty())
        emit loadFailed(result.error);
    emit loaded();
}

void LogTableModel::setRecords(std::shared_ptr<LogRecords> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}
