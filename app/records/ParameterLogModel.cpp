#include "records/ParameterLogModel.h"

#include "records/LogRoles.h"
#include "records/LogUtils.h"
#include "util/Utils.h"

const QString ParameterLogModel::FileName = QStringLiteral("ParameterLog.bin");

QString ParameterLogModel::DefaultPath()
{
    return QStringLiteral("%1/%2").arg(Utils::DefaultLocation, FileName);
}

ParameterLogModel::ParameterLogModel(const QString &path, QObject *parent)
    : QAbstractTableModel(parent)
    , m_file(path, ParameterLogRecord::RecordSize)
{
}

int ParameterLogModel::rowCount(const QModelIndex &) const
{
    return int(m_live.size()) + loadedCount();
}

int ParameterLogModel::columnCount(const QModelIndex &) const
{
    return ParameterLogRecord::ColumnCount;
}

int ParameterLogModel::locate(int row) const
{
    const int position = rowCount() - 1 - row; // oldest first
    if (position < m_liveBeforeLoad)
        return -1 - position;
    if (position < m_liveBeforeLoad + loadedCount())
        return position - m_liveBeforeLoad;
    return -1 - (position - loadedCount());
}

ParameterLogRecord ParameterLogModel::recordAtRow(int row) const
{
    const int where = locate(row);
    return where >= 0 ? ParameterLogRecord::FromBytes(loadedAt(where)) : m_live.at(-1 - where);
}

QVariant ParameterLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return recordAtRow(index.row()).text(index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case LogRoles::TimeRole: {
        const int where = locate(index.row());
        return where >= 0 ? ParameterLogRecord::TimeOf(loadedAt(where))
                          : m_live.at(-1 - where).time();
    }
    case LogRoles::AddressRole: {
        const int where = locate(index.row());
        return int(where >= 0 ? ParameterLogRecord::AddressOf(loadedAt(where)) : m_live.at(-1 - where).address());
    }
    default:
        return {};
    }
}

QVariant ParameterLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return orientation == Qt::Horizontal ? LogUtils::parameterColumnShortName(section)
                                             : QString::number(rowCount() - section);
    case Qt::ToolTipRole:
        return orientation == Qt::Horizontal ? QVariant(LogUtils::parameterColumnLongName(section)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
        return {};
    }
}

void ParameterLogModel::append(const ParameterLogRecord &record)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_live.push_back(record);
    endInsertRows();
}

void ParameterLogModel::load()
{
    QByteArray bytes = m_file.readRecords();
    beginResetModel();
    if (m_loaded.isEmpty()) {
        m_liveBeforeLoad = int(m_live.size());
        m_loaded = std::move(bytes);
    } else {
        m_loaded.append(bytes);
    }
    endResetModel();
}
