#pragma once

#include "records/ExportFile.h"
#include "records/LogSnapshotModel.h"

#include <QObject>

#include <functional>
#include <memory>

class JobControl;
template <typename T>
class QFutureWatcher;

// Writes frozen rows of a log to a file in a worker, so that a year of log never holds up the window.
class LogExport : public QObject
{
    Q_OBJECT

public:
    // One of the exports' functions: the file, the rows as a model, where the reason goes, progress.
    using Writer = std::function<bool(const QString &fileName, QAbstractItemModel *model, QString *error,
                                      const ExportProgress &progress)>;

    LogExport(const QString &fileName, LogSnapshotModel::Rows rows, Writer writer, QObject *parent = nullptr);
    // Cancels a write still under way; its file is not left behind.
    ~LogExport() override;

    void start();
    void cancel();
    QString fileName() const { return m_fileName; }
    // The rows written, once finished.
    int rowCount() const { return m_written; }
    std::shared_ptr<const JobControl> progress() const;

signals:
    // The file is written (error empty), or not, and why; cancelled tells whether cancel() stopped it.
    void finished(const QString &error, bool cancelled);

private:
    void onFinished();

    QString m_fileName;
    LogSnapshotModel::Rows m_rows;
    Writer m_writer;
    std::shared_ptr<JobControl> m_control;
    struct Result
    {
        QString error;
        int rows = 0;
    };
    std::unique_ptr<QFutureWatcher<Result>> m_watcher;
    int m_written = 0;
};
