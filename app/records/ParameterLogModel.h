#pragma once

#include "records/LogFile.h"
#include "records/ParameterLogRecord.h"
#include "records/RecordStore.h"

#include <QAbstractTableModel>

// The parameter log in memory, newest row first, backed by "ParameterLog.bin". Every row stays in its 31-byte
// file form, those read and those logged in this session alike (years of logs are millions of rows).
class ParameterLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QString FileName;
    static QString DefaultPath();

    explicit ParameterLogModel(const QString &path = DefaultPath(), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append(const ParameterLogRecord &record);
    // Appends the rows of the file after those already held; called once, when the log page is built.
    void load();
    ParameterLogRecord recordAtRow(int row) const;
    LogFile &file() { return m_file; }

private:
    const char *bytesAtRow(int row) const { return m_rows.at(m_rows.count() - 1 - row); }

    LogFile m_file;
    RecordStore m_rows; // oldest first
};
