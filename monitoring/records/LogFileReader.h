#pragma once

#include <QString>

#include <memory>

#include <sys/types.h>

// A log file of fixed-size records opened for reading by position, with plain reads, from any thread. The file
// stays open: one removed or replaced under it still reads as it was opened, and one shortened under it reads
// short, which the caller sees as records not there (a memory map would fault instead).
class LogFileReader
{
public:
    // Null when the file does not exist (error left empty) or cannot be opened (error says why).
    static std::shared_ptr<const LogFileReader> Open(const QString &path, int recordSize, QString *error = nullptr);
    ~LogFileReader();
    LogFileReader(const LogFileReader &) = delete;
    LogFileReader &operator=(const LogFileReader &) = delete;

    int recordSize() const { return m_recordSize; }
    // Whole records in the open file now.
    qint64 recordCount() const;
    // Reads up to count records from position into out; the number read, fewer at the file's end, -1 on an error.
    qint64 read(qint64 position, qint64 count, char *out) const;
    // Whether path names the file open here (false when it was removed or another file took its name).
    bool isAt(const QString &path) const;

private:
    LogFileReader(int fd, int recordSize, dev_t device, ino_t inode);

    int m_fd;
    int m_recordSize;
    dev_t m_device;
    ino_t m_inode;
};
