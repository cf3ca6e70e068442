/*
 * Serves the event log to views and filters as a table of four columns. Records are stored oldest
 * first while row 0 is the newest, so adding at the end of the vector shows up as an insertion at
 * the top. Appending changes memory only; the file is read in load() and is otherwise left to
 * users of file().
 */
#include "records/EventLogModel.h"

#include "records/LogRoles.h"
#include "records/LogUtils.h"
#include "util/Utils.h"

const QString EventLogModel::FileName = QStringLiteral("EventLog.bin");

QString EventLogModel::DefaultPath()
{
    // Both places are filled in one call, so a percent sign in the folder's path is not taken for
    // a place marker.
    return QStringLiteral("%1/%2").arg(Utils::DefaultLocation, FileName);
}

EventLogModel::EventLogModel(const QString &path, QObject *parent)
    : QAbstractTableModel(parent)
    , m_file(path, EventLogRecord::RecordSize)
{
}

int EventLogModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

int EventLogModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const EventLogRecord &record = recordAtRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return record.text(index.column());
    case Qt::ToolTipRole:
        return index.column() == 2 ? QVariant(record.text(2)) : QVariant();
    case Qt::TextAlignmentRole:
        return int((index.column() == 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    case LogRoles::TimeRole:
        return record.time();
    case LogRoles::AddressRole:
        return int(record.address());
    default:
        return {};
    }
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return LogUtils::eventLogColumnName(section);
    // Counts from the oldest record, which is 1: with 10 rows, row 0 shows 10. A record thus keeps
    // its number when newer ones arrive.
    return QString::number(rowCount() - section);
}

void EventLogModel::append(const EventLogRecord &record, bool notify)
{
    if (notify)
        beginInsertRows(QModelIndex(), 0, 0);
    m_records.append(record);
    if (notify)
        endInsertRows();
}

void EventLogModel::appendBatch(const QVector<EventLogRecord> &records)
{
    if (records.isEmpty())
        return;
    // Three records announce rows 0 to 2, and the last of them becomes row 0. An empty batch must
    // not get here, as its last row would be -1.
    beginInsertRows(QModelIndex(), 0, records.size() - 1);
    for (const EventLogRecord &record : records)
        append(record, false);
    endInsertRows();
}

void EventLogModel::load()
{
    beginResetModel();
    m_file.read([this](const char *records, int count) {
        m_records.reserve(m_records.size() + count);
        for (int i = 0; i < count; ++i)
            m_records.append(EventLogRecord::FromBytes(records + i * EventLogRecord::RecordSize));
    });
    endResetModel();
}
