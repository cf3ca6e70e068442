/*
 * Keeps leftover records in a file whose blocks are taken ahead of time. reserve() has to come
 * before keep(), because write() opens the file without creating it. read() checks the header and
 * the lengths and gives back nothing when they do not agree. Failures in the other methods leave
 * their reason in m_error.
 */
#include "records/LogSpool.h"

#include "util/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray Magic("VSPOOL1\n");

} // namespace

LogSpool::LogSpool(const QString &path)
    : m_path(path)
{
}

bool LogSpool::reserve()
{
    // Beside the logs, whose folder a first start may not have made yet.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    PrivateFile::Ensure(m_path, PrivateFile::OwnerAndGroup);
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Blocks of its own, not a hole that the full disk would have to fill.
    const int result = ::posix_fallocate(fd, 0, Capacity);
    ::close(fd);
    // posix_fallocate returns the error number and does not set errno.
    if (result != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(result));
        return false;
    }
    return true;
}

LogSpool::Content LogSpool::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(HeaderSize);
    // A newly reserved file holds zeros, so it fails this test and reads as empty.
    if (header.size() != HeaderSize || !header.startsWith(Magic))
        return {};
    const quint32 events = qFromLittleEndian<quint32>(header.constData() + 8);
    const quint32 rows = qFromLittleEndian<quint32>(header.constData() + 12);
    // Each count is bounded first, so that their 32-bit sum cannot wrap round and pass.
    if (events > quint32(Capacity) || rows > quint32(Capacity) || events + rows > quint32(Capacity - HeaderSize))
        return {};
    Content content;
    content.events = file.read(events);
    content.rows = file.read(rows);
    if (content.events.size() != int(events) || content.rows.size() != int(rows))
        return {};
    return content;
}

bool LogSpool::clear()
{
    if (!QFile::exists(m_path))
        return true;
    // Only the header is written: old records stay in the file, but the zero counts hide them.
    return write(Magic + QByteArray(8, '\0'));
}

bool LogSpool::keep(const QByteArray &events, int eventSize, const QByteArray &rows, int rowSize, Content *kept)
{
    int room = Capacity - HeaderSize;
    // Cuts to whole records and takes them off the room left: of 262128 bytes, 100-byte events can
    // fill 262100, and the remaining 28 hold three 8-byte rows. The sizes must not be zero.
    const auto fit = [&room](const QByteArray &records, int size) {
        const int whole = qMin(records.size(), room) / size * size;
        room -= whole;
        return records.left(whole);
    };
    kept->events = fit(events, eventSize);
    kept->rows = fit(rows, rowSize);
    QByteArray bytes = Magic;
    // The bytes added here are undefined until both counts are written.
    bytes.resize(HeaderSize);
    qToLittleEndian(quint32(kept->events.size()), bytes.data() + 8);
    qToLittleEndian(quint32(kept->rows.size()), bytes.data() + 12);
    bytes += kept->events + kept->rows;
    if (write(bytes))
        return true;
    *kept = Content();
    return false;
}

bool LogSpool::write(const QByteArray &bytes)
{
    // Into the room taken at start: no truncation, no new block.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::pwrite(fd, bytes.constData() + written, size_t(bytes.size() - written), written);
        // A zero result counts as a full disk, as the loop would otherwise make no progress.
        if (count <= 0) {
            m_error = QString::fromLocal8Bit(std::strerror(count < 0 ? errno : ENOSPC));
            ::close(fd);
            return false;
        }
        written += count;
    }
    // A write that cannot be flushed counts as failed, and keep() then reports nothing kept.
    const bool synced = ::fdatasync(fd) == 0;
    if (!synced)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return synced;
}
