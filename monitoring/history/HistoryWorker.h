#pragma once

#include "history/HistoryEnvelope.h"
#include "history/HistoryEvents.h"

#include <QObject>

#include <memory>

class EventLogRecords;
class JobControl;
class ParameterLogRecords;

// Makes envelopes of the parameter log, and reads the event log's spans and alarms for the same range, in a thread
// of the pool from frozen copies of the logs, so that the window never waits for a range of millions of rows. A
// newer request cancels the one under way, whose result is never told.
class HistoryWorker : public QObject
{
    Q_OBJECT

public:
    explicit HistoryWorker(QObject *parent = nullptr);
    ~HistoryWorker() override;

    // Without events, no spans or alarms are told.
    void compute(std::shared_ptr<const ParameterLogRecords> records, const HistoryEnvelope::Request &request,
                 std::shared_ptr<const EventLogRecords> events = nullptr);
    bool isBusy() const { return bool(m_job); }
    // How far the request under way has got; null when none is.
    std::shared_ptr<const JobControl> progress() const;

signals:
    void computed(const HistoryEnvelope::Request &request, const HistoryEnvelope::Units &units,
                  const QMap<int, HistoryEvents::Unit> &events);

private:
    struct Job;
    void finish();

    std::unique_ptr<Job> m_job;
};

Q_DECLARE_METATYPE(HistoryEnvelope::Request)
Q_DECLARE_METATYPE(HistoryEnvelope::Units)
Q_DECLARE_METATYPE(HistoryEvents::Unit)
