#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"
#include "util/PollListeners.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

// Passes connections made to its endpoints on to a server on the loopback, bytes unchanged both ways, on a thread
// of its own: for a server that cannot listen there itself (an HTTP library built without IPv6).
//
// Bounded: at most maxConnections at once (more are closed at once), bufferBytes held each way per connection
// (the side that sends reads no more until the other takes it), and a connection with no byte either way for
// idleTimeout is closed.
class MIRROXCORE_EXPORT TcpRelay
{
public:
    static constexpr int BufferBytes = 64 * 1024;

    TcpRelay(int maxConnections, int idleTimeout);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // Listens on every endpoint it can (errors gets the reason of each other one) and relays to target; true when
    // at least one listens.
    bool listen(const QList<NetEndpoint> &endpoints, const NetEndpoint &target, QStringList *errors);
    // "address:port" of each endpoint listened on, a port given as 0 shown as chosen.
    QStringList listenAddresses() const { return m_listeners.addresses(); }
    int connectionCount() const { return m_connections.load(); }
    void close();

private:
    void run();

    int m_maxConnections;
    int m_idleTimeout;
    NetEndpoint m_target;
    PollListeners m_listeners;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
};
