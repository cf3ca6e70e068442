#pragma once

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <memory>

// The records of a log, oldest first, by position. A copy is cheap and shares storage until one side appends,
// so a worker may read a copy while the log it came from grows; positions never change meaning. One object is
// read by one thread at a time (it may keep what it read last); copies are independent.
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
    // Empty when the record cannot be read any more (its file was shortened under it).
    virtual QByteArray bytesAt(int position) const = 0;
    virtual quint8 address(int position) const = 0;
    virtual qint64 time(int position) const = 0; // seconds since 1970 UTC
    // What the log's table shows for a cell of the record; empty for a record that cannot be read.
    virtual QVariant data(int position, int column, int role) const = 0;

    // Address and time of the records from up to before to, in order, as fast as the storage allows; records
    // that cannot be read are left out. False when some were left out.
    using KeyVisitor = std::function<void(int position, quint8 address, qint64 time)>;
    virtual bool scan(int from, int to, const KeyVisitor &visit) const;
    // False when records counted here can no longer be read.
    virtual bool isIntact() const { return true; }

    void appendAll(const LogRecords &other);
};
