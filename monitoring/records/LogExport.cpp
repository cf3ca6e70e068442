/*
 * Runs an export function on a worker thread over a frozen set of rows and reports the outcome by
 * signal. The worker first picks the rows the filter lets through, then wraps them in a model for
 * the writer, whose progress calls update the shared JobControl and read its cancel flag. Each
 * publish() on one thread is matched by a receive() on the other, at the start and at the end of
 * the job.
 */
#include "records/LogExport.h"

#include "async/JobControl.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>

LogExport::LogExport(const QString &fileName, LogSnapshotModel::Rows rows, Writer writer, QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
    , m_rows(std::move(rows))
    , m_writer(std::move(writer))
    , m_control(std::make_shared<JobControl>())
    , m_watcher(std::make_unique<QFutureWatcher<Result>>())
{
    // An estimate until the worker has picked: a filtered export starts with the count of all
    // records.
    m_control->setTotal(m_rows.all ? m_rows.count() : m_rows.records ? m_rows.records->count() : 0);
    connect(m_watcher.get(), &QFutureWatcher<Result>::finished, this, &LogExport::onFinished);
}

LogExport::~LogExport()
{
    // Does not wait: the worker shares ownership of the control and sees the cancel there.
    m_control->cancel();
}

std::shared_ptr<const JobControl> LogExport::progress() const
{
    return m_control;
}

void LogExport::start()
{
    // The worker holds its own copies: this object may go before it ends.
    m_control->publish();
    m_watcher->setFuture(QtConcurrent::run([fileName = m_fileName, rows = m_rows, write = m_writer,
                                            control = m_control]() mutable {
        control->receive();
        Result result;
        // The filter's rows, all of them (a table shows only the newest).
        const bool picked = rows.pick(*control);
        control->setTotal(rows.count());
        control->setDone(0);
        LogSnapshotModel model(rows);
        // When picking was stopped the writer is not called, so the target file is not touched.
        const bool written = picked &&
                             write(fileName, &model, &result.error, [&control](int done, int) {
                                 control->setDone(done);
                                 return !control->isCancelled();
                             });
        if (written && rows.records && !rows.records->isIntact()) {
            // Rows vanished under the writer: what it wrote for them is empty.
            QFile::remove(fileName);
            result.error = LogExport::tr("the log file was shortened by another program while it was exported");
        } else if (!written && result.error.isEmpty()) {
            // An empty error means success to onFinished(), so a failure without a reason needs a
            // text.
            result.error = LogExport::tr("the export stopped");
        }
        result.rows = written ? rows.count() : 0;
        control->publish();
        return result;
    }));
}

void LogExport::cancel()
{
    m_control->cancel();
}

void LogExport::onFinished()
{
    m_control->receive();
    const Result result = m_watcher->result();
    m_written = result.rows;
    // A cancel that came too late to stop the write is reported as success, not as cancelled.
    emit finished(result.error, !result.error.isEmpty() && m_control->isCancelled());
}
