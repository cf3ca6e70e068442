#pragma once

#include <QByteArray>
#include <QString>

// A headerless file of fixed-size records, appended one record at a time. A partial record at the end
// (a crash in the middle of an append) is ignored on reading and cut off before the next append, so that
// every later record stays aligned.
class LogFile
{
public:
    LogFile(const QString &path, int recordSize);

    QString path() const { return m_path; }
    // Every whole record, oldest first; empty when the file cannot be read.
    QByteArray readRecords() const;
    // False when the file could not be written.
    bool append(const QByteArray &record) const;

private:
    QString m_path;
    int m_recordSize;
};
