#include "util/PollListeners.h"

#include "util/ListeningSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

PollListeners::~PollListeners()
{
    close();
}

bool PollListeners::open(const QList<NetEndpoint> &endpoints, int backlog, QVector<QPair<QString, QString>> *failures)
{
    close();
    for (const NetEndpoint &endpoint : endpoints) {
        int fd = -1;
        quint16 port = 0;
        QString error;
        if (!ListeningSocket::Open(endpoint, backlog, &fd, &port, &error)) {
            failures->append({endpoint.toString(), error});
            continue;
        }
        m_sockets.push_back(fd);
        m_addresses << NetEndpoint::Text(endpoint.address, port);
    }
    if (m_sockets.empty())
        return false;
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        failures->append({QString(), QString::fromLocal8Bit(std::strerror(errno))});
        m_wake[0] = m_wake[1] = -1;
        close();
        return false;
    }
    return true;
}

void PollListeners::close()
{
    for (int fd : m_sockets)
        ::close(fd);
    m_sockets.clear();
    m_addresses.clear();
    if (m_wake[0] >= 0) {
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    m_wake[0] = m_wake[1] = -1;
}

void PollListeners::watch(std::vector<pollfd> *watched) const
{
    watched->push_back({m_wake[0], POLLIN, 0});
    for (int fd : m_sockets)
        watched->push_back({fd, POLLIN, 0});
}

void PollListeners::wake() const
{
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
}

void PollListeners::drain() const
{
    char drained[64];
    while (::read(m_wake[0], drained, sizeof drained) > 0) {
    }
}

std::vector<int> PollListeners::accept(const std::vector<pollfd> &watched, int flags) const
{
    std::vector<int> accepted;
    for (std::size_t i = 0; i < m_sockets.size() && 1 + i < watched.size(); ++i) {
        if (!(watched[1 + i].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_sockets[i], nullptr, nullptr, flags);
        if (fd >= 0)
            accepted.push_back(fd);
    }
    return accepted;
}
