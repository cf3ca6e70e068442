/*
 * Reads and appends whole records, opening the file anew for each call, so only the path and the
 * record size are kept in between.
 */
#include "records/LogFile.h"

#include <QFile>

LogFile::LogFile(const QString &path, int recordSize)
    : m_path(path)
    , m_recordSize(recordSize)
{
}

QByteArray LogFile::readRecords() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // With 31-byte records, 100 bytes are cut to 93.
    bytes.truncate(bytes.size() - bytes.size() % m_recordSize);
    return bytes;
}

bool LogFile::append(const QByteArray &record) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 tail = file.size() % m_recordSize;
    if (tail != 0 && !file.resize(file.size() - tail))
        return false;
    return file.write(record) == record.size();
}
