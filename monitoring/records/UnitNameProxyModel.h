#pragma once

#include <QIdentityProxyModel>

#include <functional>

// A log as its table shows it: the address column names the unit too, as the device list names it now. The
// records keep the address alone; a unit that is no longer listed shows its address only.
class UnitNameProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using NameOf = std::function<QString(int address)>;

    UnitNameProxyModel(int addressColumn, NameOf nameOf, QObject *parent = nullptr);

    // "3 (Reserve)", or "3" for a unit without a name.
    static QString Text(int address, const QString &name);
    // The names changed: the address column is drawn again.
    void namesChanged();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_addressColumn;
    NameOf m_nameOf;
};
