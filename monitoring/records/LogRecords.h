#pragma once

#include <QByteArray>
#include <QVariant>

#include <memory>

// The records of a log, oldest first, by position. A copy is cheap and shares storage until one side appends,
// so a worker may read a copy while the log it came from grows; positions never change meaning.
class LogRecords
{
public:
    virtual ~LogRecords();

    virtual std::unique_ptr<LogRecords> copy() const = 0;
    // An empty collection of the same kind.
    virtual std::unique_ptr<LogRecords> createEmpty() const = 0;

    virtual int count() const = 0;
    virtual int columnCount() const = 0;
    // Appends records in their file form.
    virtual void appendBytes(const char *records, int count) = 0;
    virtual QByteArray bytesAt(int position) const = 0;
    virtual quint8 address(int position) const = 0;
    virtual qint64 time(int position) const = 0; // seconds since 1970 UTC
    // What the log's table shows for a cell of the record.
    virtual QVariant data(int position, int column, int role) const = 0;

    void appendAll(const LogRecords &other);
};
