#include "records/ParameterLogRecords.h"

#include "records/LogRoles.h"

std::unique_ptr<LogRecords> ParameterLogRecords::copy() const
{
    return std::make_unique<ParameterLogRecords>(*this);
}

std::unique_ptr<LogRecords> ParameterLogRecords::createEmpty() const
{
    return std::make_unique<ParameterLogRecords>();
}

QByteArray ParameterLogRecords::bytesAt(int position) const
{
    return QByteArray(m_rows.at(position), ParameterLogRecord::RecordSize);
}

QVariant ParameterLogRecords::data(int position, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return ParameterLogRecord::TextOf(m_rows.at(position), column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case LogRoles::TimeRole:
        return time(position);
    case LogRoles::AddressRole:
        return int(address(position));
    default:
        return {};
    }
}
