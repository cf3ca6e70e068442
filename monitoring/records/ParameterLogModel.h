#pragma once

#include "records/LogTableModel.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"

// The parameter log in memory, newest row first, backed by "ParameterLog.bin". Every row stays in its 31-byte
// file form, those read and those logged in this session alike (years of logs are millions of rows).
class ParameterLogModel : public LogTableModel
{
    Q_OBJECT

public:
    static const QString FileName;
    static QString DefaultPath();

    explicit ParameterLogModel(const QString &path = DefaultPath(), QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append(const ParameterLogRecord &record);
    ParameterLogRecord recordAtRow(int row) const { return rows().at(positionOfRow(row)); }

private:
    const ParameterLogRecords &rows() const { return static_cast<const ParameterLogRecords &>(records()); }
};
