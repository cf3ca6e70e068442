#include "util/TcpRelay.h"

#include "util/PollListeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// A connect to the loopback that is answered at once or refused.
int connectTo(const NetEndpoint &target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.port);
    address.sin_addr.s_addr = htonl(target.address.toIPv4Address());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

struct Side
{
    int fd = -1;
    // Bytes read from this side, not yet written to the other.
    std::vector<char> pending;
    // This side sent its end: the other is shut for writing once pending is written.
    bool ended = false;
};

struct Pair
{
    Side sides[2];
    Clock::time_point lastActive = Clock::now();
};

} // namespace

TcpRelay::TcpRelay(int maxConnections, int idleTimeout)
    : m_maxConnections(maxConnections)
    , m_idleTimeout(idleTimeout)
{
}

TcpRelay::~TcpRelay()
{
    close();
}

bool TcpRelay::listen(const QList<NetEndpoint> &endpoints, const NetEndpoint &target, QStringList *errors)
{
    if (m_thread.joinable())
        return true;
    m_target = target;
    QVector<QPair<QString, QString>> failures;
    const bool listening = m_listeners.open(endpoints, 64, &failures);
    for (const auto &failure : qAsConst(failures))
        errors->append(failure.first.isEmpty() ? failure.second : QStringLiteral("%1: %2").arg(failure.first, failure.second));
    if (!listening)
        return false;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void TcpRelay::close()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_listeners.wake();
    m_thread.join();
    m_listeners.close();
}

void TcpRelay::run()
{
    std::vector<Pair> pairs;
    const auto drop = [&](std::size_t index) {
        for (Side &side : pairs[index].sides)
            ::close(side.fd);
        pairs.erase(pairs.begin() + long(index));
        m_connections = int(pairs.size());
    };
    while (!m_stopping) {
        std::vector<pollfd> watched;
        m_listeners.watch(&watched);
        for (const Pair &pair : pairs) {
            for (int i = 0; i < 2; ++i) {
                const Side &side = pair.sides[i];
                const Side &other = pair.sides[1 - i];
                short events = 0;
                // Read while there is room for it on the way to the other side.
                if (!side.ended && int(side.pending.size()) < BufferBytes)
                    events |= POLLIN;
                if (!other.pending.empty())
                    events |= POLLOUT;
                // A side with nothing to do is not watched: its hang-up would wake the loop again and again.
                watched.push_back({events != 0 ? side.fd : -1, events, 0});
            }
        }
        if (::poll(watched.data(), nfds_t(watched.size()), 1000) < 0 && errno != EINTR)
            break;
        if (m_stopping)
            break;
        const std::size_t listeners = m_listeners.sockets().size();
        for (const int fd : m_listeners.accept(watched, SOCK_CLOEXEC | SOCK_NONBLOCK)) {
            const int upstream = int(pairs.size()) < m_maxConnections ? connectTo(m_target) : -1;
            if (upstream < 0) {
                ::close(fd);
                continue;
            }
            Pair pair;
            pair.sides[0].fd = fd;
            pair.sides[1].fd = upstream;
            pairs.push_back(std::move(pair));
            m_connections = int(pairs.size());
        }
        const std::size_t first = 1 + listeners;
        const std::size_t watchedPairs = (watched.size() - first) / 2;
        for (std::size_t p = watchedPairs; p-- > 0;) {
            Pair &pair = pairs[p];
            bool broken = false;
            for (int i = 0; i < 2 && !broken; ++i) {
                Side &side = pair.sides[i];
                Side &other = pair.sides[1 - i];
                const short got = watched[first + 2 * p + i].revents;
                if (got & (POLLIN | POLLHUP | POLLERR)) {
                    char buffer[16384];
                    const ssize_t read = ::read(side.fd, buffer, sizeof buffer);
                    if (read > 0) {
                        side.pending.insert(side.pending.end(), buffer, buffer + read);
                        pair.lastActive = Clock::now();
                    } else if (read == 0) {
                        side.ended = true;
                    } else if (errno != EAGAIN && errno != EINTR) {
                        broken = true;
                    }
                }
                if ((got & POLLOUT) && !other.pending.empty()) {
                    const ssize_t written = ::send(side.fd, other.pending.data(), other.pending.size(), MSG_NOSIGNAL);
                    if (written > 0) {
                        other.pending.erase(other.pending.begin(), other.pending.begin() + written);
                        pair.lastActive = Clock::now();
                    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                        broken = true;
                    }
                }
            }
            // An end is passed on once what came before it is written.
            for (int i = 0; i < 2; ++i) {
                Side &side = pair.sides[i];
                if (side.ended && side.pending.empty())
                    ::shutdown(pair.sides[1 - i].fd, SHUT_WR);
            }
            const bool done = pair.sides[0].ended && pair.sides[1].ended && pair.sides[0].pending.empty()
                              && pair.sides[1].pending.empty();
            const bool idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pair.lastActive)
                                  .count()
                              > m_idleTimeout;
            if (broken || done || idle)
                drop(p);
        }
    }
    while (!pairs.empty())
        drop(pairs.size() - 1);
}
