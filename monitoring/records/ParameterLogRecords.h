#pragma once

#include "records/LogRecords.h"
#include "records/ParameterLogRecord.h"
#include "records/RecordStore.h"

// The parameter log's records, every one in its 31-byte file form (years of logs are millions of rows).
class ParameterLogRecords : public LogRecords
{
public:
    ParameterLogRecords()
        : m_rows(ParameterLogRecord::RecordSize)
    {
    }

    std::unique_ptr<LogRecords> copy() const override;
    std::unique_ptr<LogRecords> createEmpty() const override;
    int count() const override { return m_rows.count(); }
    int columnCount() const override { return ParameterLogRecord::ColumnCount; }
    void appendBytes(const char *records, int count) override { m_rows.append(records, count); }
    QByteArray bytesAt(int position) const override;
    quint8 address(int position) const override { return ParameterLogRecord::AddressOf(m_rows.at(position)); }
    qint64 time(int position) const override { return ParameterLogRecord::TimeOf(m_rows.at(position)); }
    QVariant data(int position, int column, int role) const override;

    ParameterLogRecord at(int position) const { return ParameterLogRecord::FromBytes(m_rows.at(position)); }

private:
    RecordStore m_rows;
};
