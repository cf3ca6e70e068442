/*
 * Serves the parameter log to views and filters, keeping rows as raw record bytes and decoding
 * them when asked. RecordStore holds the oldest row first and bytesAtRow turns the order round, so
 * a row added at its end appears as row 0. Appending changes memory only; the file is read in
 * load().
 */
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
    , m_rows(ParameterLogRecord::RecordSize)
{
}

int ParameterLogModel::rowCount(const QModelIndex &) const
{
    return m_rows.count();
}

int ParameterLogModel::columnCount(const QModelIndex &) const
{
    return ParameterLogRecord::ColumnCount;
}

ParameterLogRecord ParameterLogModel::recordAtRow(int row) const
{
    // Decodes the row anew at each call, so the result is a copy that stays valid when the store
    // grows.
    return ParameterLogRecord::FromBytes(bytesAtRow(row));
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
    case LogRoles::TimeRole:
        // Taken from the bytes without building a record here: a date filter asks for this role
        // once per row, over the whole log.
        return ParameterLogRecord::TimeOf(bytesAtRow(index.row()));
    case LogRoles::AddressRole:
        return int(ParameterLogRecord::AddressOf(bytesAtRow(index.row())));
    default:
        return {};
    }
}

QVariant ParameterLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // Rows are numbered from the oldest, which is 1, so a new row on top leaves the numbers of
        // the others unchanged.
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
    const QByteArray bytes = record.toByteArray();
    // The announcement must come before the store grows, since rowCount() reads the store
    // directly.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.append(bytes.constData(), 1);
    endInsertRows();
}

void ParameterLogModel::load()
{
    // A reset, as the rows read go above those held and move them all down. Nothing is cleared
    // first, so a second call would add the file's rows again.
    beginResetModel();
    m_file.read([this](const char *records, int count) { m_rows.append(records, count); });
    endResetModel();
}
