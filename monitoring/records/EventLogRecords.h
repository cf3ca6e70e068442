#pragma once

#include "records/EventLogRecord.h"
#include "records/LogRecords.h"

#include <QVector>

#include <memory>

class EventLogClients;

// The event log's records, decoded (an event is a few bytes, and the log holds far fewer of them than
// measurements).
class EventLogRecords : public LogRecords
{
public:
    static constexpr int ColumnCount = 4;

    std::unique_ptr<LogRecords> copy() const override;
    std::unique_ptr<LogRecords> createEmpty() const override;
    int count() const override { return m_records.size(); }
    int columnCount() const override { return ColumnCount; }
    void appendBytes(const char *records, int count) override;
    QByteArray bytesAt(int position) const override { return m_records.at(position).toByteArray(); }
    quint8 address(int position) const override { return m_records.at(position).address(); }
    qint64 time(int position) const override { return m_records.at(position).time(); }
    QVariant data(int position, int column, int role) const override;

    const EventLogRecord &at(int position) const { return m_records.at(position); }
    // Names the network clients of command records; shared by every copy.
    void setClients(const std::shared_ptr<const EventLogClients> &clients) { m_clients = clients; }
    void append(const EventLogRecord &record) { m_records.append(record); }

private:
    QVector<EventLogRecord> m_records;
    std::shared_ptr<const EventLogClients> m_clients;
};
