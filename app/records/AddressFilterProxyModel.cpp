#include "records/AddressFilterProxyModel.h"

#include "records/LogRoles.h"

AddressFilterProxyModel::AddressFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterKeyColumn(AddressColumn);
}

void AddressFilterProxyModel::setAddress(int address)
{
    m_address = address < 0 ? -1 : address;
    // A layout change, not thousands of removed ranges that a proxy behind this one would handle one by one.
    invalidate();
}

bool AddressFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_address < 0)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, AddressColumn, sourceParent);
    const QVariant stored = index.data(LogRoles::AddressRole);
    if (stored.isValid())
        return stored.toInt() == m_address;
    return index.data(Qt::DisplayRole).toString() == QString::number(m_address);
}
