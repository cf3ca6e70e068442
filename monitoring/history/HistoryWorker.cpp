/*
 * Computes a request on a pool thread and tells the result through a signal. compute() replaces
 * the job and starts the task, the watcher's finished signal leads to finish(), and that emits
 * computed if the envelope ran to its end. A replaced job's watcher is destroyed with it, so its
 * end does not reach finish().
 */
#include "history/HistoryWorker.h"

#include "async/JobControl.h"
#include "records/EventLogRecords.h"
#include "records/ParameterLogRecords.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

struct Result
{
    bool complete = false;
    HistoryEnvelope::Units units;
    QMap<int, HistoryEvents::Unit> events;
};

} // namespace

struct HistoryWorker::Job
{
    HistoryEnvelope::Request request;
    std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
    // Written by the worker before it publishes, read here after receiving: the hand-over the control orders.
    std::shared_ptr<Result> result = std::make_shared<Result>();
    QFutureWatcher<void> watcher;
};

HistoryWorker::HistoryWorker(QObject *parent)
    : QObject(parent)
{
}

HistoryWorker::~HistoryWorker()
{
    // The task is not waited for: it holds its own shares of the logs, control and result, and
    // does not touch the worker.
    if (m_job)
        m_job->control->cancel();
}

std::shared_ptr<const JobControl> HistoryWorker::progress() const
{
    return m_job ? m_job->control : nullptr;
}

void HistoryWorker::compute(std::shared_ptr<const ParameterLogRecords> records, const HistoryEnvelope::Request &request,
                            std::shared_ptr<const EventLogRecords> events)
{
    if (m_job)
        m_job->control->cancel();
    m_job = std::make_unique<Job>();
    m_job->request = request;
    std::shared_ptr<JobControl> control = m_job->control;
    std::shared_ptr<Result> result = m_job->result;
    // Connected before setFuture, so that the end of a very short task is not missed.
    connect(&m_job->watcher, &QFutureWatcher<void>::finished, this, &HistoryWorker::finish);
    control->publish();
    m_job->watcher.setFuture(QtConcurrent::run([records, events, request, control, result] {
        control->receive();
        result->complete = HistoryEnvelope::Compute(*records, request, &result->units, control.get());
        if (result->complete && events)
            result->events = HistoryEvents::Compute(*events, request.from, request.to, request.addresses);
        control->publish();
    }));
}

void HistoryWorker::finish()
{
    m_job->control->receive();
    const std::shared_ptr<Result> result = m_job->result;
    const HistoryEnvelope::Request request = m_job->request;
    // Request and result were taken out first, as the job goes here; slots of computed then find
    // isBusy() false.
    m_job.reset();
    if (result->complete)
        emit computed(request, result->units, result->events);
}
