#pragma once

#include "records/EventLogRecord.h"
#include "records/LogFile.h"

#include <QAbstractTableModel>
#include <QVector>

// The event log in memory, newest record in row 0, backed by "EventLog.bin".
class EventLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QString FileName;
    // "EventLog.bin" in the program's data folder.
    static QString DefaultPath();

    explicit EventLogModel(const QString &path = DefaultPath(), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // With notify false the caller announces the rows itself.
    void append(const EventLogRecord &record, bool notify);
    // Appends several records as one insertion at the top: filters and views keep their rows and selection.
    void appendBatch(const QVector<EventLogRecord> &records);
    // Appends the records of the file after those already held.
    void load();
    const EventLogRecord &recordAtRow(int row) const { return m_records.at(m_records.size() - 1 - row); }
    LogFile &file() { return m_file; }

private:
    LogFile m_file;
    QVector<EventLogRecord> m_records; // oldest first
};
