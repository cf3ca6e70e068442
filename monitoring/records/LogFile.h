#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// A headerless file of fixed-size records, appended one record at a time. A partial record at the end
// (a crash in the middle of an append) is ignored on reading and cut off before the next append, so that
// every later record stays aligned.
//
// Appends are checked to the last byte and flushed; records that could not be written are kept and written
// before the next one, so a full disk loses nothing once it has room again. The file is synced to the disk at
// most once a second (a sync per record would cost a disk flush per event in a burst of alarms).
class LogFile : public QObject
{
    Q_OBJECT

public:
    // Records read at a time: a log of any length is loaded without one allocation of its size.
    static constexpr int PieceRecords = 32768;
    // Records kept while the file cannot be written; beyond this the oldest are dropped (and counted).
    static constexpr int MaxPendingRecords = 100000;
    static constexpr int SyncInterval = 1000;

    LogFile(const QString &path, int recordSize, QObject *parent = nullptr);
    ~LogFile() override;

    QString path() const { return m_path; }
    int recordSize() const { return m_recordSize; }
    // Hands every whole record to the function, oldest first, a piece at a time; false when the file exists
    // but cannot be read.
    bool read(const std::function<void(const char *records, int count)> &piece) const;
    // The same for any file of such records, from any thread: at most limit records (all when negative); the
    // piece function returns false to stop there. False with the reason when the file could not be read or
    // reading was stopped.
    static bool Read(const QString &path, int recordSize, qint64 limit,
                     const std::function<bool(const char *records, int count)> &piece, QString *error = nullptr);
    // Whole records in the file now (not counting those waiting to be written).
    qint64 recordCount() const;
    // Writes one or more whole records after any still waiting; false when they are not all in the file
    // (errorString() says why, and they wait for the next append).
    bool append(const QByteArray &records);
    QString errorString() const { return m_error; }
    int pendingRecords() const { return int(m_pending.size() / m_recordSize); }
    QByteArray pendingBytes() const { return m_pending; }
    // The records still waiting, now the caller's to keep elsewhere; none wait afterwards.
    QByteArray takePending();
    // Records dropped because the file could not be written for too long.
    qint64 droppedRecords() const { return m_dropped; }

private:
    bool writePending();
    void sync();

    QString m_path;
    int m_recordSize;
    QByteArray m_pending;
    QString m_error;
    qint64 m_dropped = 0;
    // The file was made (or found) with its fixed mode.
    bool m_madePrivate = false;
    QElapsedTimer m_lastSync;
    QTimer m_syncTimer;
};
