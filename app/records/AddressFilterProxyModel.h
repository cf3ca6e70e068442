#pragma once

#include <QSortFilterProxyModel>

// The address filter of the log pages: a plain filter on the address column, set with "^N$". A pattern of
// that form is matched against the stored address, without building the text of millions of rows.
class AddressFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AddressFilterProxyModel(QObject *parent = nullptr);

    // Shows the rows of one address; a negative address shows every row.
    void setAddress(int address);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // The address of a "^N$" pattern, -1 for any other pattern; worked out once per pattern.
    int exactAddress(const QString &pattern) const;

    mutable QString m_pattern;
    mutable int m_address = -1;
};
