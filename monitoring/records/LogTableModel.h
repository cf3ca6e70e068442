#pragma once

#include "records/LogFile.h"
#include "records/LogRecords.h"

#include <QAbstractTableModel>

#include <memory>

class JobControl;
template <typename T>
class QFutureWatcher;

// A log, newest record in row 0, backed by its file. Loading reads the file in a worker and puts the records in
// place at once; records logged meanwhile stay, after those of the file.
class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ~LogTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const LogRecords &records() const { return *m_records; }
    // A copy of the records held now that a worker may read while this log grows.
    std::shared_ptr<const LogRecords> snapshot() const;
    int positionOfRow(int row) const { return m_records->count() - 1 - row; }
    LogFile &file() { return m_file; }

    // Starts reading the file's records, those in it now, in a worker; loaded() or loadFailed() tells the end.
    virtual void load();
    bool isLoading() const { return bool(m_loading); }
    // How far the load has got; null while not loading.
    std::shared_ptr<const JobControl> loadProgress() const;

signals:
    // The records of the file are in place (also after a failure, with those read before it).
    void loaded();
    void loadFailed(const QString &error);
    // Another program shortened, replaced or removed the file: the rows shown are what it holds now.
    void fileChangedOutside(const QString &message);

protected:
    LogTableModel(const QString &path, int recordSize, std::unique_ptr<LogRecords> records, QObject *parent);

    LogRecords &mutableRecords() { return *m_records; }
    // Shows other records in one reset.
    void setRecords(std::shared_ptr<LogRecords> records);

private:
    struct Load;
    void finishLoad();

    LogFile m_file;
    std::shared_ptr<LogRecords> m_records;
    std::unique_ptr<Load> m_loading;
};
