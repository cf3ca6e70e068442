#include "records/AddressFilterProxyModel.h"

#include "records/LogRoles.h"

#include <QRegularExpression>

AddressFilterProxyModel::AddressFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterKeyColumn(1);
}

void AddressFilterProxyModel::setAddress(int address)
{
    setFilterRegExp(address < 0 ? QString() : QStringLiteral("^%1$").arg(address));
}

int AddressFilterProxyModel::exactAddress(const QString &pattern) const
{
    if (pattern != m_pattern) {
        static const QRegularExpression exact(QStringLiteral("^\\^(0|[1-9]\\d{0,2})\\$$"));
        const QRegularExpressionMatch match = exact.match(pattern);
        m_pattern = pattern;
        m_address = match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    return m_address;
}

bool AddressFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QString pattern = filterRegExp().pattern();
    if (pattern.isEmpty())
        return true;
    const int address = exactAddress(pattern);
    if (address >= 0) {
        const QVariant stored =
            sourceModel()->index(sourceRow, filterKeyColumn(), sourceParent).data(LogRoles::AddressRole);
        if (stored.isValid())
            return stored.toInt() == address;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}
