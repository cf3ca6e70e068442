/*
 * Presents a frozen copy of the records as a read-only table. With a filter, pick() has to fill
 * the positions before the model is built from the rows, since the row count comes from them.
 */
#include "records/LogSnapshotModel.h"

#include "async/JobControl.h"
#include "records/LogFilterProxyModel.h"

LogSnapshotModel::LogSnapshotModel(Rows rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
{
}

int LogSnapshotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int LogSnapshotModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_rows.records)
        return 0;
    return m_rows.records->columnCount() + (m_rows.withUnitNames ? 1 : 0);
}

QVariant LogSnapshotModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.count())
        return {};
    const int position = m_rows.positionOfRow(index.row());
    // The names' column follows the log's own: with 5 of those it is column 5. An address without
    // a name gives an empty text.
    if (m_rows.withUnitNames && index.column() == m_rows.records->columnCount()) {
        if (role != Qt::DisplayRole)
            return {};
        return m_rows.unitNames.value(m_rows.records->address(position));
    }
    return m_rows.records->data(position, index.column(), role);
}

bool LogSnapshotModel::Rows::pick(JobControl &control)
{
    if (all || !records)
        return true;
    control.setTotal(records->count());
    positions = LogFilterProxyModel::Select(*records, filter, control).positions;
    // A cancelled pick leaves no positions either, so the result tells it from a filter that
    // matched nothing.
    return !control.isCancelled();
}
