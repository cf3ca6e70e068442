#include "modbus/ExchangeTimes.h"

#include <algorithm>

void ExchangeTimes::record(double seconds)
{
    const auto bucket = std::lower_bound(Bounds.begin(), Bounds.end(), seconds) - Bounds.begin();
    const std::lock_guard<std::mutex> locker(m_mutex);
    ++m_buckets[size_t(bucket)];
    ++m_count;
    m_sum += seconds;
}

ExchangeTimes::Snapshot ExchangeTimes::snapshot() const
{
    Snapshot taken;
    const std::lock_guard<std::mutex> locker(m_mutex);
    quint64 total = 0;
    for (size_t i = 0; i < Bounds.size(); ++i) {
        total += m_buckets[i];
        taken.cumulative << total;
    }
    taken.count = m_count;
    taken.sumSeconds = m_sum;
    return taken;
}
