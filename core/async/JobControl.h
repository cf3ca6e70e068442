#pragma once

#include "MirroxCoreGlobal.h"

#include <QtGlobal>

#include <atomic>

// What a job running in another thread shares with the thread that started it: how far it has got, whether it
// is asked to stop, and the hand-over of its input and result. Every member may be used from any thread.
class MIRROXCORE_EXPORT JobControl
{
public:
    void setTotal(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) { m_done.store(done, std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    // Done out of total in thousandths, 0 while the total is not known.
    int permille() const;

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // The hand-over: the starting thread publishes once the job's input is in place and the job receives
    // before reading it; the job publishes its result and the starting thread receives before taking it.
    // Qt's thread pool orders these steps already, inside code that ThreadSanitizer cannot see; this makes
    // the order visible to it.
    void publish() { m_handOver.fetch_add(1, std::memory_order_release); }
    void receive() const { m_handOver.load(std::memory_order_acquire); }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_handOver{0};
};
