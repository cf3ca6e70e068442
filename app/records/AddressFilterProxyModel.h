#pragma once

#include <QSortFilterProxyModel>

// The address filter of the log pages: the rows whose address column reads exactly the chosen address
// (the regular expression "^N$" on that column), or every row.
class AddressFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int AddressColumn = 1;

    explicit AddressFilterProxyModel(QObject *parent = nullptr);

    // Shows the rows of one address; a negative address shows every row.
    void setAddress(int address);
    int address() const { return m_address; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_address = -1;
};
