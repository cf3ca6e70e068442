#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

struct pollfd;

// The listening sockets of a server that polls its own thread, with the pipe that wakes that thread.
class MIRROXCORE_EXPORT PollListeners
{
public:
    PollListeners() = default;
    ~PollListeners();
    PollListeners(const PollListeners &) = delete;
    PollListeners &operator=(const PollListeners &) = delete;

    // Listens on every endpoint it can and makes the wake pipe; failures gets (endpoint, reason) of the others.
    // False when none listens.
    bool open(const QList<NetEndpoint> &endpoints, int backlog, QVector<QPair<QString, QString>> *failures);
    // The sockets and the pipe.
    void close();
    bool isOpen() const { return m_wake[0] >= 0; }

    const std::vector<int> &sockets() const { return m_sockets; }
    // "address:port" of each, a port given as 0 shown as chosen.
    QStringList addresses() const { return m_addresses; }
    // The wake pipe first, then each socket, for poll().
    void watch(std::vector<pollfd> *watched) const;
    // From any thread while open; the caller keeps close() away meanwhile.
    void wake() const;
    // Empties the pipe once the loop has woken.
    void drain() const;
    // The connections waiting on the sockets poll() found ready in watched (filled by watch() first); flags as
    // accept4() takes them.
    std::vector<int> accept(const std::vector<pollfd> &watched, int flags) const;

private:
    std::vector<int> m_sockets;
    QStringList m_addresses;
    int m_wake[2] = {-1, -1};
};
