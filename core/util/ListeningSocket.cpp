#include "util/ListeningSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ListeningSocket::Open(const NetEndpoint &endpoint, int backlog, int *fd, quint16 *port, QString *error)
{
    const bool v6 = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol;
    const int socket = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(endpoint.port);
        const Q_IPV6ADDR bytes = endpoint.address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *in6;
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(endpoint.port);
        in4->sin_addr.s_addr = htonl(endpoint.address.toIPv4Address());
        length = sizeof *in4;
    }
    const int on = 1;
    // An IPv6 socket on [::] takes IPv6 only: 0.0.0.0 is another endpoint of its own.
    if (socket < 0 || ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || (v6 && ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
        || ::bind(socket, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(socket, backlog) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (socket >= 0)
            ::close(socket);
        return false;
    }
    *fd = socket;
    *port = v6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    return true;
}
