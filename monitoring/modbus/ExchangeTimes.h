#pragma once

#include <QVector>

#include <array>
#include <mutex>

// How long the exchanges on a bus took, from the request written to the reply taken or given up, counted in
// fixed buckets. Written by the bus worker's thread, read by any other.
class ExchangeTimes
{
public:
    // Upper bounds of the buckets, in seconds; the last bucket (+Inf) is implied.
    static constexpr std::array<double, 11> Bounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0};

    struct Snapshot
    {
        // Exchanges at or under each bound, cumulative, as Prometheus counts them.
        QVector<quint64> cumulative;
        quint64 count = 0;
        double sumSeconds = 0;
    };

    void record(double seconds);
    Snapshot snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::array<quint64, Bounds.size() + 1> m_buckets{};
    quint64 m_count = 0;
    double m_sum = 0;
};
