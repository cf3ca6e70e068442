#pragma once

#include "records/LogFilter.h"
#include "records/LogRecords.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

#include <memory>

class JobControl;

// Rows of a log frozen at one moment, newest first, for a worker to read (an export) while the log grows.
// Only the thread that uses it may touch it.
class LogSnapshotModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The rows a table shows: all records of the copy, or those the filter accepts, at the listed positions
    // (ascending) once picked.
    struct Rows
    {
        std::shared_ptr<const LogRecords> records;
        QVector<int> positions;
        bool all = true;
        LogFilter filter;
        // The units' names as the device list had them when the rows were taken: an export writes them in a
        // column after the log's own, for the addresses it has them for.
        bool withUnitNames = false;
        QHash<int, QString> unitNames;

        // Picks the filter's rows: a pass over every record, for a worker. False when cancelled.
        bool pick(JobControl &control);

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
