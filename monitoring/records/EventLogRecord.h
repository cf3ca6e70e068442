#pragma once

#include "records/LogTypes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// One event: when, which device, what changed and whether it appeared or went away. A small value; its
// file form is 7 bytes: time (seconds since 1970 UTC, little-endian), address, event, status.
class EventLogRecord
{
    Q_DECLARE_TR_FUNCTIONS(EventLogRecord)

public:
    static constexpr int RecordSize = 7;

    EventLogRecord() = default;
    EventLogRecord(const QDateTime &dateTime, quint8 address, LogEvent event, quint8 status);
    // From the file form; the bytes must hold RecordSize bytes.
    static EventLogRecord FromBytes(const char *bytes);

    QDateTime dateTime() const;
    qint64 time() const { return m_time; }
    quint8 address() const { return m_address; }
    LogEvent event() const { return m_event; }
    quint8 status() const { return m_status; }

    QString text(int column) const;
    QByteArray toByteArray() const;

private:
    quint32 m_time = 946684800; // 2000-01-01 00:00:00 UTC
    quint8 m_address = 0;
    LogEvent m_event = LogEvents::Unknown;
    quint8 m_status = 255;
    bool m_utc = true; // only the default record's time is shown in UTC
};

Q_DECLARE_TYPEINFO(EventLogRecord, Q_PRIMITIVE_TYPE);
