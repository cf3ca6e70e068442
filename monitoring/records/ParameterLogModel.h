#pragma once

#include "records/LogTableModel.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"

#include <QTimer>

// The parameter log, newest row first, backed by "ParameterLog.bin". The rows stay in the file and are read
// when shown, so opening the log costs the same for a thousand rows and for a hundred million, and memory does
// not grow with it; rows logged in this run are held only until they are known to be in the file. Watches the
// file once it is open: another program shortening, replacing or removing it changes the rows shown, with a
// message, and logging goes on.
class ParameterLogModel : public LogTableModel
{
    Q_OBJECT

public:
    static const QString FileName;
    static QString DefaultPath();
    static constexpr int CheckInterval = 2000;

    explicit ParameterLogModel(const QString &path = DefaultPath(), QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Opens the file; loaded() follows from the event loop.
    void load() override;
    // A row logged: to be called once the record went to the file (or waits to).
    void append(const ParameterLogRecord &record);
    // Nothing filled when the row cannot be read.
    ParameterLogRecord recordAtRow(int row) const { return rows().at(positionOfRow(row)); }

private:
    const ParameterLogRecords &rows() const { return static_cast<const ParameterLogRecords &>(records()); }
    ParameterLogRecords &mutableRows() { return static_cast<ParameterLogRecords &>(mutableRecords()); }
    // The rows again from the file, and those still waiting to be written to it.
    void open(QString *error);
    // Rows of this run that reached the file are read from it from now on.
    void settle();
    void checkFile();

    bool m_opened = false;
    QTimer m_checkTimer;
};
