/*
 * Holds the decoded events in the order they were appended and answers the table's questions about
 * them by position, not by row. Copies and empty successors carry the same client names along, so
 * command records keep showing who gave them.
 */
#include "records/EventLogRecords.h"

#include "records/EventLogClients.h"
#include "records/LogRoles.h"
#include "records/LogUtils.h"

std::unique_ptr<LogRecords> EventLogRecords::copy() const
{
    return std::make_unique<EventLogRecords>(*this);
}

std::unique_ptr<LogRecords> EventLogRecords::createEmpty() const
{
    auto empty = std::make_unique<EventLogRecords>();
    empty->setClients(m_clients);
    return empty;
}

void EventLogRecords::appendBytes(const char *records, int count)
{
    // Grown by half again at least: a log read piece by piece would otherwise copy all of itself at each piece.
    const int needed = m_records.size() + count;
    // With 1000 records in a full capacity of 1000, adding 100 reserves 1500, not 1100.
    if (needed > m_records.capacity())
        m_records.reserve(qMax(needed, m_records.capacity() + m_records.capacity() / 2));
    for (int i = 0; i < count; ++i)
        m_records.append(EventLogRecord::FromBytes(records + i * EventLogRecord::RecordSize));
}

QVariant EventLogRecords::data(int position, int column, int role) const
{
    const EventLogRecord &record = m_records.at(position);
    switch (role) {
    case Qt::DisplayRole:
        // Only a status whose access level is a client's needs the name lookup, which takes a
        // lock; without client names the plain text is used.
        if (column == 3 && m_clients
            && EventStatus::isClient(EventStatus::commandAccessLevel(record.status())))
            return LogUtils::statusName(record.event(), record.status(), m_clients->clientOf(record));
        return record.text(column);
    case Qt::ToolTipRole:
        return column == 2 ? QVariant(record.text(2)) : QVariant();
    case Qt::TextAlignmentRole:
        return int((column == 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    case LogRoles::TimeRole:
        return record.time();
    case LogRoles::AddressRole:
        return int(record.address());
    default:
        return {};
    }
}
