#include "records/LogExport.h"

#include "async/JobControl.h"

#include <QFutureWatcher>
#include <QtConcurrent>

LogExport::LogExport(const QString &fileName, LogSnapshotModel::Rows rows, Writer writer, QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
    , m_rows(std::move(rows))
    , m_writer(std::move(writer))
    , m_control(std::make_shared<JobControl>())
    , m_watcher(std::make_unique<QFutureWatcher<QString>>())
{
    m_control->setTotal(m_rows.count());
    connect(m_watcher.get(), &QFutureWatcher<QString>::finished, this, &LogExport::onFinished);
}

LogExport::~LogExport()
{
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
                                            control = m_control] {
        control->receive();
        LogSnapshotModel model(rows);
        QString error;
        const bool written = write(fileName, &model, &error, [&control](int done, int) {
            control->setDone(done);
            return !control->isCancelled();
        });
        if (!written && error.isEmpty())
            error = LogExport::tr("the export stopped");
        control->publish();
        return written ? QString() : error;
    }));
}

void LogExport::cancel()
{
    m_control->cancel();
}

void LogExport::onFinished()
{
    m_control->receive();
    const QString error = m_watcher->result();
    emit finished(error, !error.isEmpty() && m_control->isCancelled());
}
