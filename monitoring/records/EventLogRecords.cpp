#include "records/EventLogRecords.h"

#include "records/LogRoles.h"

std::unique_ptr<LogRecords> EventLogRecords::copy() const
{
    return std::make_unique<EventLogRecords>(*this);
}

std::unique_ptr<LogRecords> EventLogRecords::createEmpty() const
{
    return std::make_unique<EventLogRecords>();
}

void EventLogRecords::appendBytes(const char *records, int count)
{
    m_records.reserve(m_records.size() + count);
    for (int i = 0; i < count; ++i)
        m_records.append(EventLogRecord::FromBytes(records + i * EventLogRecord::RecordSize));
}

QVariant EventLogRecords::data(int position, int column, int role) const
{
    const EventLogRecord &record = m_records.at(position);
    switch (role) {
    case Qt::DisplayRole:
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
