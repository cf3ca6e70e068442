/*
 * Reads fixed-size records through one open descriptor. Open() is the way in: it checks the file
 * and notes its device and inode, and the object then owns the descriptor until it is destroyed.
 * Reads carry their own offset and change no member, so threads share no file position.
 */
#include "records/LogFileReader.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const LogFileReader> LogFileReader::Open(const QString &path, int recordSize, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    // Asking the descriptor, not the path, makes sure that the file checked is the one opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = QCoreApplication::translate("LogFileReader", "not a regular file");
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<const LogFileReader>(new LogFileReader(fd, recordSize, info.st_dev, info.st_ino));
}

LogFileReader::LogFileReader(int fd, int recordSize, dev_t device, ino_t inode)
    : m_fd(fd)
    , m_recordSize(recordSize)
    , m_device(device)
    , m_inode(inode)
{
}

LogFileReader::~LogFileReader()
{
    ::close(m_fd);
}

qint64 LogFileReader::recordCount() const
{
    struct stat info;
    return ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) / m_recordSize : 0;
}

qint64 LogFileReader::read(qint64 position, qint64 count, char *out) const
{
    const qint64 want = count * m_recordSize;
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::pread(m_fd, out + got, size_t(want - got), off_t(position * m_recordSize + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    // A record cut off at the end is not counted: 40 bytes of 16-byte records give 2.
    return got / m_recordSize;
}

bool LogFileReader::isAt(const QString &path) const
{
    // An inode number is unique only within its device, so both must match.
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == m_device &&
           info.st_ino == m_inode;
}
