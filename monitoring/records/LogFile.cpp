/*
 * Stores fixed-size records in an append-only file and reads them back in bounded pieces. Each
 * append first joins the queue of waiting bytes, and the whole queue is then written; it is
 * emptied only when every byte was taken, so a failed write is retried by the next append. Syncing
 * is separate from writing: it happens at once if the last one is long enough ago, otherwise by a
 * single-shot timer.
 */
#include "records/LogFile.h"

#include <QDir>
#include "util/PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

LogFile::LogFile(const QString &path, int recordSize, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_recordSize(recordSize)
{
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &LogFile::sync);
}

LogFile::~LogFile()
{
    // A running timer means that something was written since the last sync.
    if (m_syncTimer.isActive())
        sync();
}

bool LogFile::read(const std::function<void(const char *records, int count)> &piece) const
{
    return Read(m_path, m_recordSize, -1, [&piece](const char *records, int count) {
        piece(records, count);
        return true;
    });
}

bool LogFile::Read(const QString &path, int recordSize, qint64 limit,
                   const std::function<bool(const char *records, int count)> &piece, QString *error)
{
    QFile file(path);
    // A file that does not exist yet counts as an empty log: success, with no piece handed over.
    if (!file.exists())
        return true;
    const auto failed = [&file, error] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return failed();
    // With 7-byte records, a file of 703 bytes is read up to byte 700; a limit of 10 lowers that
    // to 70.
    qint64 whole = file.size() - file.size() % recordSize;
    if (limit >= 0)
        whole = qMin(whole, limit * recordSize);
    QByteArray buffer(PieceRecords * recordSize, Qt::Uninitialized);
    qint64 done = 0;
    while (done < whole) {
        const qint64 want = qMin<qint64>(buffer.size(), whole - done);
        qint64 got = 0;
        // A read may return less than asked for; filling the piece completely keeps its end on a
        // record boundary.
        while (got < want) {
            const qint64 count = file.read(buffer.data() + got, want - got);
            if (count < 0)
                return failed();
            if (count == 0) {
                // Shortened by someone else since its size was taken.
                if (error)
                    *error = tr("the file ended early");
                return false;
            }
            got += count;
        }
        if (!piece(buffer.constData(), int(got / recordSize))) {
            if (error)
                *error = tr("reading was stopped");
            return false;
        }
        done += got;
    }
    return true;
}

qint64 LogFile::recordCount() const
{
    return QFileInfo(m_path).size() / m_recordSize;
}

QByteArray LogFile::takePending()
{
    QByteArray taken;
    taken.swap(m_pending);
    return taken;
}

bool LogFile::append(const QByteArray &records)
{
    m_pending.append(records);
    // The front of the queue is the oldest: with 100003 records waiting, the first 3 go and are
    // added to the dropped count. The bytes must be whole records, or this cut would shift all
    // that follow.
    const int excess = pendingRecords() - MaxPendingRecords;
    if (excess > 0) {
        m_pending.remove(0, excess * m_recordSize);
        m_dropped += excess;
    }
    return writePending();
}

bool LogFile::writePending()
{
    QFile file(m_path);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    // Made with its mode once, not looked at again on every append.
    if (!m_madePrivate)
        m_madePrivate = PrivateFile::Ensure(m_path, PrivateFile::OwnerAndGroup);
    // The data folder removed while the program runs is made again rather than losing the log; looked at only
    // when the file will not open, not on every append.
    if (!file.open(mode) && QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        m_madePrivate = PrivateFile::Ensure(m_path, PrivateFile::OwnerAndGroup);
        file.open(mode);
    }
    if (!file.isOpen()) {
        m_error = file.errorString();
        return false;
    }
    // A pipe or similar device has no size to measure or cut, so the tail and rollback steps apply
    // to regular files only.
    const bool regular = !file.isSequential();
    const qint64 tail = regular ? file.size() % m_recordSize : 0;
    if (tail != 0 && !file.resize(file.size() - tail)) {
        m_error = file.errorString();
        return false;
    }
    // Taken after the partial tail was cut, so it is a record boundary to go back to if the write
    // fails.
    const qint64 start = regular ? file.size() : 0;
    qint64 written = 0;
    while (written < m_pending.size()) {
        const qint64 count = file.write(m_pending.constData() + written, m_pending.size() - written);
        if (count <= 0)
            break;
        written += count;
    }
    if (written < m_pending.size()) {
        m_error = file.error() != QFileDevice::NoError ? file.errorString() : tr("the disk took only part of it");
        // Whatever got in is taken back, so that the file ends on a whole record and the retry starts clean.
        if (regular)
            file.resize(start);
        return false;
    }
    m_pending.clear();
    m_error.clear();
    file.close();
    // The first write syncs at once. After that, a write 400 ms after the last sync starts the
    // timer for the remaining 600 ms; a running timer is not restarted, so a steady stream of
    // appends cannot put the sync off.
    if (!m_lastSync.isValid() || m_lastSync.elapsed() >= SyncInterval)
        sync();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(int(SyncInterval - m_lastSync.elapsed()));
    return true;
}

void LogFile::sync()
{
    m_syncTimer.stop();
    m_lastSync.start();
    // The writing handle is already closed; fdatasync() works on the file, so a fresh descriptor
    // also brings earlier writes to the disk.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}
