/*
 * Converts one event between its fields, its 7-byte file form and its displayed text. FromBytes()
 * and toByteArray() must stay mirror images, since the bytes are also the key under which
 * EventLogClients finds a name.
 */
#include "records/EventLogRecord.h"

#include "records/LogTime.h"
#include "records/LogUtils.h"
#include "util/Utils.h"

#include <QtEndian>

EventLogRecord::EventLogRecord(const QDateTime &dateTime, quint8 address, LogEvent event, quint8 status)
    : m_time(dateTime.toTime_t())
    , m_address(address)
    , m_event(event)
    , m_status(status)
    , m_utc(false)
{
}

EventLogRecord EventLogRecord::FromBytes(const char *bytes)
{
    EventLogRecord record;
    record.m_time = qFromLittleEndian<quint32>(bytes);
    record.m_address = quint8(bytes[4]);
    record.m_event = LogEvent(bytes[5]);
    record.m_status = quint8(bytes[6]);
    // The UTC flag is not in the file form, so whatever is read back is shown as an ordinary
    // record.
    record.m_utc = false;
    return record;
}

QDateTime EventLogRecord::dateTime() const
{
    return m_utc ? QDateTime::fromTime_t(m_time, Qt::UTC) : QDateTime::fromTime_t(m_time);
}

QString EventLogRecord::text(int column) const
{
    switch (column) {
    case 0:
        return m_utc ? dateTime().toString(Utils::DateTimeFormat) : LogTime::Text(m_time);
    case 1:
        return QString::number(m_address);
    case 2:
        return LogUtils::eventName(m_event);
    case 3:
        return LogUtils::statusName(m_event, m_status);
    default:
        return tr("Unknown");
    }
}

QByteArray EventLogRecord::toByteArray() const
{
    QByteArray bytes(RecordSize, '\0');
    // Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((m_time >> (8 * i)) & 0xFF);
    bytes[4] = char(m_address);
    bytes[5] = char(m_event);
    bytes[6] = char(m_status);
    return bytes;
}
