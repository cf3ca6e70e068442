#pragma once

#include "records/LogRecords.h"

#include <QAbstractTableModel>
#include <QVector>

#include <memory>

// Rows of a log frozen at one moment, newest first, for a worker to read (an export) while the log grows.
// Only the thread that uses it may touch it.
class LogSnapshotModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The rows a table shows: all records of the copy, or the listed positions (ascending).
    struct Rows
    {
        std::shared_ptr<const LogRecords> records;
        QVector<int> positions;
        bool all = true;

        int count() const { return !records ? 0 : all ? records->count() : positions.size(); }
        int positionOfRow(int row) const
        {
            return all ? records->count() - 1 - row : positions.at(positions.size() - 1 - row);
        }
    };

    explicit LogSnapshotModel(Rows rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Rows m_rows;
};
