#pragma once

#include "records/LogFile.h"
#include "records/ParameterLogRecord.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <vector>

// The parameter log in memory, newest row first, backed by "ParameterLog.bin". Rows read from the file stay
// in their 31-byte form (years of logs are millions of rows); rows logged in this session are kept whole.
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
    const LogFile &file() const { return m_file; }

private:
    int loadedCount() const { return m_loaded.size() / ParameterLogRecord::RecordSize; }
    const char *loadedAt(int position) const
    {
        return m_loaded.constData() + qint64(position) * ParameterLogRecord::RecordSize;
    }
    // Where the row lives: a loaded position (>= 0), or a session record (-1 - its index).
    int locate(int row) const;

    LogFile m_file;
    std::vector<ParameterLogRecord> m_live;
    QByteArray m_loaded;
    int m_liveBeforeLoad = 0; // session rows logged before the file was loaded come first
};
