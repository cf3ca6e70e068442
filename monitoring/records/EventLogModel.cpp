/*
 * Presents the event log as a table on top of LogTableModel, which is given the records and the
 * path. New records go to the end of the store but show up in row 0, so insertions are announced
 * at the top. The model and its records share one client-name object, which is why the public
 * constructor makes it first and delegates.
 */
#include "records/EventLogModel.h"

#include "records/EventLogClients.h"
#include "records/LogUtils.h"
#include "util/Utils.h"

#include <QDir>
#include <QFileInfo>

const QString EventLogModel::FileName = QStringLiteral("EventLog.bin");

QString EventLogModel::DefaultPath()
{
    return QStringLiteral("%1/%2").arg(Utils::DefaultLocation, FileName);
}

namespace {

std::unique_ptr<EventLogRecords> recordsNaming(const std::shared_ptr<EventLogClients> &clients)
{
    auto records = std::make_unique<EventLogRecords>();
    records->setClients(clients);
    return records;
}

} // namespace

EventLogModel::EventLogModel(const QString &path, QObject *parent)
    : EventLogModel(path,
                    std::make_shared<EventLogClients>(
                        QFileInfo(path).absoluteDir().filePath(EventLogClients::FileName)),
                    parent)
{
}

EventLogModel::EventLogModel(const QString &path, const std::shared_ptr<EventLogClients> &clients, QObject *parent)
    : LogTableModel(path, EventLogRecord::RecordSize, recordsNaming(clients), parent)
    , m_clients(clients)
{
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return LogUtils::eventLogColumnName(section);
    // Rows are numbered by age: with 5 rows, row 0 is labelled 5 and row 4 is labelled 1.
    return QString::number(rowCount() - section);
}

void EventLogModel::append(const EventLogRecord &record, bool notify)
{
    if (notify)
        beginInsertRows(QModelIndex(), 0, 0);
    static_cast<EventLogRecords &>(mutableRecords()).append(record);
    if (notify)
        endInsertRows();
}

void EventLogModel::appendBatch(const QVector<EventLogRecord> &records)
{
    if (records.isEmpty())
        return;
    // Three records are announced as rows 0 to 2; the last one in the vector ends up in row 0. An
    // empty batch has no such range, hence the return above.
    beginInsertRows(QModelIndex(), 0, records.size() - 1);
    for (const EventLogRecord &record : records)
        append(record, false);
    endInsertRows();
}
