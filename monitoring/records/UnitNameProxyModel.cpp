/*
 * Passes the source model through unchanged except for the address column, whose text gets the
 * unit's name looked up at each request, so no name is stored here.
 */
#include "records/UnitNameProxyModel.h"

UnitNameProxyModel::UnitNameProxyModel(int addressColumn, NameOf nameOf, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_addressColumn(addressColumn)
    , m_nameOf(std::move(nameOf))
{
}

QString UnitNameProxyModel::Text(int address, const QString &name)
{
    return name.isEmpty() ? QString::number(address) : QStringLiteral("%1 (%2)").arg(address).arg(name);
}

void UnitNameProxyModel::namesChanged()
{
    // An empty model has no last row to name in the signal.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, m_addressColumn), index(rows - 1, m_addressColumn), {Qt::DisplayRole});
}

QVariant UnitNameProxyModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    if (index.column() != m_addressColumn || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return value;
    // The number is taken from the displayed text for both roles; text that is not a number is
    // passed on as it was.
    const QVariant address = QIdentityProxyModel::data(index, Qt::DisplayRole);
    bool ok = false;
    const int number = address.toInt(&ok);
    if (!ok)
        return value;
    return Text(number, m_nameOf(number));
}
