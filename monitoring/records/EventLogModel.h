#pragma once

#include "records/EventLogRecord.h"
#include "records/EventLogRecords.h"
#include "records/LogTableModel.h"

#include <QVector>

#include <memory>

class EventLogClients;

// The event log in memory, newest record in row 0, backed by "EventLog.bin", with the names of the network
// clients that gave commands in "EventLogClients.tsv" beside it.
class EventLogModel : public LogTableModel
{
    Q_OBJECT

public:
    static const QString FileName;
    // "EventLog.bin" in the program's data folder.
    static QString DefaultPath();

    explicit EventLogModel(const QString &path = DefaultPath(), QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // With notify false the caller announces the rows itself.
    void append(const EventLogRecord &record, bool notify);
    // Appends several records as one insertion at the top: filters and views keep their rows and selection.
    void appendBatch(const QVector<EventLogRecord> &records);
    const EventLogRecord &recordAtRow(int row) const { return events().at(positionOfRow(row)); }
    EventLogClients &clients() const { return *m_clients; }

private:
    EventLogModel(const QString &path, const std::shared_ptr<EventLogClients> &clients, QObject *parent);

    std::shared_ptr<EventLogClients> m_clients;
    const EventLogRecords &events() const { return static_cast<const EventLogRecords &>(records()); }
};
