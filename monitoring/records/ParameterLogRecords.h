#pragma once

#include "records/LogFileReader.h"
#include "records/LogRecords.h"
#include "records/ParameterLogRecord.h"
#include "records/RecordStore.h"

#include <QByteArray>

#include <memory>

// The parameter log's records in their 31-byte file form: the first ones read from "ParameterLog.bin" when they
// are asked for, a page at a time, the rest (logged in this run and not yet known to be in the file) in memory.
// Years of logs are tens of millions of rows: memory does not grow with the file.
class ParameterLogRecords : public LogRecords
{
public:
    // Records read from the file at a time; a table's rows and a worker's pass both read whole pages.
    static constexpr int PageRecords = 2048;

    ParameterLogRecords();
    // The first fileCount records of the file, then those appended.
    ParameterLogRecords(std::shared_ptr<const LogFileReader> file, int fileCount);
    ParameterLogRecords(const ParameterLogRecords &other);
    ParameterLogRecords &operator=(const ParameterLogRecords &) = delete;

    std::unique_ptr<LogRecords> copy() const override;
    std::unique_ptr<LogRecords> createEmpty() const override;
    int count() const override { return m_fileCount + m_tail.count(); }
    int columnCount() const override { return ParameterLogRecord::ColumnCount; }
    void appendBytes(const char *records, int count) override { m_tail.append(records, count); }
    QByteArray bytesAt(int position) const override;
    quint8 address(int position) const override;
    qint64 time(int position) const override;
    QVariant data(int position, int column, int role) const override;
    bool scan(int from, int to, const KeyVisitor &visit) const override;
    // The same with each record's file form, for passes that decode their own columns.
    using RecordVisitor = std::function<void(int position, const char *bytes)>;
    bool scanRecords(int from, int to, const RecordVisitor &visit) const;
    // The first position from which on every record's time is at least time, by bisection: the log is in the
    // order it was written, which is the order of time unless the clock was set back.
    int firstAtOrAfter(qint64 time) const;
    bool isIntact() const override;

    // Nothing filled when the record cannot be read.
    ParameterLogRecord at(int position) const;

    const std::shared_ptr<const LogFileReader> &file() const { return m_file; }
    int fileCount() const { return m_fileCount; }
    int memoryCount() const { return m_tail.count(); }
    // Whether the first count records held in memory are those of the file after fileCount().
    bool memoryMatchesFile(int count) const;
    // Lets the file serve the first count records held in memory (they are in it: memoryMatchesFile).
    void handToFile(int count);

private:
    // The record's bytes, null when it cannot be read.
    const char *record(int position) const;

    std::shared_ptr<const LogFileReader> m_file;
    int m_fileCount = 0;
    RecordStore m_tail;
    // The page of the file read last.
    mutable QByteArray m_page;
    mutable int m_pageStart = 0;
    mutable int m_pageCount = 0;
};
