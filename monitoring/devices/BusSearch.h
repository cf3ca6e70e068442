#pragma once

#include <QObject>
#include <QVector>

class ConnectionHub;

// Probes bus addresses with pings, a few at a time: the listed devices' own pings and reads take their
// turns on the bus between the probes, so a long search does not leave them unread for minutes.
class BusSearch : public QObject
{
    Q_OBJECT

public:
    // Probes on their way at once; each one that times out holds the bus for one reply wait.
    static constexpr int Window = 2;

    BusSearch(ConnectionHub *hub, const QVector<int> &addresses, QObject *parent = nullptr);

    void start();
    // No further address is probed; the probes under way end as they do, then finished() comes.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Probes ended so far, and the addresses found.
    int endedCount() const { return m_ended; }
    QVector<int> foundAddresses() const { return m_foundAddresses; }

signals:
    void deviceFound(int address);
    void probeEnded(int ended, int total);
    // Every probe has ended (answered or failed).
    void finished(int found);

private:
    void launchNext();
    void probeFinished();

    ConnectionHub *m_hub;
    QVector<int> m_addresses;
    int m_launched = 0;
    int m_ended = 0;
    int m_found = 0;
    QVector<int> m_foundAddresses;
    bool m_cancelled = false;
};
