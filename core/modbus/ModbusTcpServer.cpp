#include "modbus/ModbusTcpServer.h"

#include "util/PollListeners.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;

qint64 millisecondsSince(Clock::time_point then)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
}

// "address:port" of a connected socket's peer, and its address alone.
QString peerOf(int fd, QString *host)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    const QHostAddress peer(reinterpret_cast<sockaddr *>(&address));
    const quint16 port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port)
                                                       : ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    *host = peer.toString();
    return NetEndpoint::Text(peer, port);
}

} // namespace

struct ModbusTcpServer::Client
{
    int fd = -1;
    QString peer;
    QString host;
    QString role;
    QString subject;
    // Came through a TLS front: may ask for writes.
    bool secure = false;
    // The request whose answer the source deferred; id 0 for none.
    struct Deferred
    {
        quint64 id = 0;
        std::vector<unsigned char> query;
        Request request;
        Clock::time_point since;
    } deferred;
    Clock::time_point lastHeard = Clock::now();
    // Requests left in this second.
    int allowance = MaxRequestsPerSecond;
    Clock::time_point allowanceSince = Clock::now();
};

ModbusTcpServer::ModbusTcpServer(const Source &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
}

ModbusTcpServer::~ModbusTcpServer()
{
    close();
}

void ModbusTcpServer::setMaxClients(int total, int perAddress)
{
    m_maxClients = std::max(1, total);
    m_maxPerAddress = std::max(1, perAddress);
}

bool ModbusTcpServer::listen(const QList<NetEndpoint> &endpoints, QStringList *errors)
{
    if (isListening())
        return true;
    QVector<QPair<QString, QString>> failures;
    const bool listening = m_listeners.open(endpoints, 16, &failures);
    for (const auto &failure : qAsConst(failures)) {
        errors->append(failure.first.isEmpty() ? tr("Modbus TCP server: %1").arg(failure.second)
                                               : tr("Modbus TCP server: cannot listen on %1: %2")
                                                     .arg(failure.first, failure.second));
    }
    if (!listening)
        return false;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ModbusTcpServer::adopt(int fd, const QString &peer, const QString &role, const QString &subject)
{
    if (!isListening()) {
        ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> lock(m_adoptedMutex);
    if (m_stopping || !m_listeners.isOpen()) {
        ::close(fd);
        return;
    }
    m_adopted.push_back({fd, peer, role, subject});
    m_listeners.wake();
}

void ModbusTcpServer::complete(quint64 id, const Answer &answer)
{
    // Under the lock: close() may be closing the pipe.
    std::lock_guard<std::mutex> lock(m_adoptedMutex);
    if (m_stopping || !m_listeners.isOpen())
        return;
    m_completed.emplace_back(id, answer);
    m_listeners.wake();
}

void ModbusTcpServer::close()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_adoptedMutex);
        m_stopping = true;
        m_listeners.wake();
    }
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_adoptedMutex);
    m_listeners.close();
    m_completed.clear();
}

void ModbusTcpServer::run()
{
    // One context frames every connection: its socket is set to the client being served.
    modbus_t *context = modbus_new_tcp("127.0.0.1", DefaultPort);
    modbus_set_byte_timeout(context, 0, FrameTimeout * 1000);
    modbus_set_indication_timeout(context, 0, FrameTimeout * 1000);
    std::vector<Client> clients;
    std::map<QString, int> perHost;
    const auto drop = [&](std::size_t index) {
        ::close(clients[index].fd);
        if (--perHost[clients[index].host] == 0)
            perHost.erase(clients[index].host);
        clients.erase(clients.begin() + long(index));
        m_clients = int(clients.size());
    };
    const auto admit = [&](Client client) {
        // Refused by closing: the client sees its connection end, as with a full gateway.
        if (int(clients.size()) >= m_maxClients || perHost[client.host] >= m_maxPerAddress) {
            ::close(client.fd);
            if (perHost[client.host] == 0)
                perHost.erase(client.host);
            return;
        }
        ++perHost[client.host];
        clients.push_back(client);
        m_clients = int(clients.size());
    };
    while (!m_stopping) {
        std::vector<pollfd> watched;
        m_listeners.watch(&watched);
        // A client waiting for a deferred answer is not read: one request at a time each.
        for (const Client &client : clients)
            watched.push_back({client.fd, short(client.deferred.id != 0 ? 0 : POLLIN), 0});
        if (::poll(watched.data(), nfds_t(watched.size()), 1000) < 0 && errno != EINTR)
            break;
        if (m_stopping)
            break;
        const std::size_t listeners = m_listeners.sockets().size();
        for (const int fd : m_listeners.accept(watched, SOCK_CLOEXEC)) {
            Client client;
            client.fd = fd;
            client.peer = peerOf(fd, &client.host);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            admit(client);
        }
        if (watched[0].revents & POLLIN) {
            m_listeners.drain();
            std::vector<Adopted> adopted;
            std::vector<std::pair<quint64, Answer>> completed;
            {
                std::lock_guard<std::mutex> lock(m_adoptedMutex);
                adopted.swap(m_adopted);
                completed.swap(m_completed);
            }
            for (const auto &done : completed) {
                const auto waiting = std::find_if(clients.begin(), clients.end(),
                                                  [&](const Client &client) { return client.deferred.id == done.first; });
                if (waiting == clients.end())
                    continue;
                Client::Deferred deferred = std::move(waiting->deferred);
                waiting->deferred = {};
                waiting->lastHeard = Clock::now();
                modbus_set_socket(context, waiting->fd);
                if (!reply(context, deferred.request, deferred.query.data(), int(deferred.query.size()), done.second))
                    drop(std::size_t(waiting - clients.begin()));
            }
            for (const Adopted &connection : adopted) {
                Client client;
                client.fd = connection.fd;
                client.peer = connection.peer;
                client.host = connection.peer.section(QLatin1Char(':'), 0, -2);
                client.role = connection.role;
                client.subject = connection.subject;
                client.secure = true;
                admit(client);
            }
        }
        // Served in turn, each at most one frame a round, so that a busy client does not keep the others out.
        const std::size_t first = 1 + listeners;
        for (std::size_t i = clients.size(); i-- > 0;) {
            const std::size_t slot = first + i;
            if (slot < watched.size() && watched[slot].fd == clients[i].fd
                && (watched[slot].revents & (POLLIN | POLLHUP | POLLERR))) {
                bool keep = false;
                if (watched[slot].revents & POLLIN) {
                    modbus_set_socket(context, clients[i].fd);
                    keep = serve(context, clients[i]);
                }
                if (!keep) {
                    drop(i);
                    continue;
                }
            }
            Client &client = clients[i];
            if (client.deferred.id != 0 && millisecondsSince(client.deferred.since) > DeferredLimit) {
                Client::Deferred deferred = std::move(client.deferred);
                client.deferred = {};
                client.lastHeard = Clock::now();
                Answer late;
                late.exception = GatewayTargetFailed;
                modbus_set_socket(context, client.fd);
                if (!reply(context, deferred.request, deferred.query.data(), int(deferred.query.size()), late)) {
                    drop(i);
                    continue;
                }
            }
            if (client.deferred.id == 0 && millisecondsSince(client.lastHeard) > m_idleTimeout)
                drop(i);
        }
    }
    while (!clients.empty())
        drop(clients.size() - 1);
    {
        std::lock_guard<std::mutex> lock(m_adoptedMutex);
        for (const Adopted &connection : m_adopted)
            ::close(connection.fd);
        m_adopted.clear();
    }
    modbus_free(context);
}

bool ModbusTcpServer::serve(void *opaque, Client &client)
{
    auto *context = static_cast<modbus_t *>(opaque);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(context, query);
    // Gone, or a frame that did not come whole in time: a client that cannot frame is not waited for.
    if (length < 0)
        return false;
    if (length == 0)
        return true;
    client.lastHeard = Clock::now();
    if (millisecondsSince(client.allowanceSince) >= 1000) {
        client.allowance = MaxRequestsPerSecond;
        client.allowanceSince = Clock::now();
    }
    const int header = modbus_get_header_length(context);
    const int function = query[header];
    const bool read = function == MODBUS_FC_READ_HOLDING_REGISTERS || function == MODBUS_FC_READ_INPUT_REGISTERS;
    const bool write = function == MODBUS_FC_WRITE_SINGLE_REGISTER || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
    Request request;
    request.unit = query[header - 1];
    request.function = function;
    request.peer = client.peer;
    request.role = client.role;
    request.subject = client.subject;
    const auto word = [&](int at) { return (query[at] << 8) | query[at + 1]; };
    Answer refused;
    if (client.allowance-- <= 0) {
        refused.exception = ServerDeviceBusy;
    } else if (!read && !(write && client.secure)) {
        refused.exception = IllegalFunction;
    } else if (length < header + 5) {
        refused.exception = IllegalDataValue;
    } else if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
        request.first = word(header + 1);
        request.count = 1;
        request.values = {quint16(word(header + 3))};
    } else {
        request.first = word(header + 1);
        request.count = word(header + 3);
        if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
            const int bytes = length > header + 5 ? query[header + 5] : -1;
            if (request.count < 1 || request.count > MODBUS_MAX_WRITE_REGISTERS || bytes != 2 * request.count
                || length < header + 6 + bytes)
                refused.exception = IllegalDataValue;
            else
                for (int i = 0; i < request.count; ++i)
                    request.values.append(quint16(word(header + 6 + 2 * i)));
        } else if (request.count < 1 || request.count > MODBUS_MAX_READ_REGISTERS) {
            refused.exception = IllegalDataValue;
        }
    }
    if (refused.exception != 0)
        return reply(context, request, query, length, refused);
    request.id = ++m_lastId;
    const Answer answer = m_source(request);
    if (answer.deferred) {
        client.deferred.id = request.id;
        client.deferred.query.assign(query, query + length);
        client.deferred.request = request;
        client.deferred.since = Clock::now();
        return true;
    }
    return reply(context, request, query, length, answer);
}

bool ModbusTcpServer::reply(void *opaque, const Request &request, const unsigned char *query, int length,
                            const Answer &answer)
{
    auto *context = static_cast<modbus_t *>(opaque);
    const bool read = request.function == MODBUS_FC_READ_HOLDING_REGISTERS
                      || request.function == MODBUS_FC_READ_INPUT_REGISTERS;
    int sent = 0;
    if (answer.exception != 0 || (read && answer.registers.size() != request.count)) {
        sent = modbus_reply_exception(context, query, unsigned(answer.exception != 0 ? answer.exception
                                                                                     : IllegalDataAddress));
    } else {
        // libmodbus frames the answer from a mapping of just the registers asked for; a write's echo is its own.
        const bool input = request.function == MODBUS_FC_READ_INPUT_REGISTERS;
        modbus_mapping_t *mapping = modbus_mapping_new_start_address(
            0, 0, 0, 0, input ? 0 : unsigned(request.first), input ? 0 : unsigned(request.count),
            input ? unsigned(request.first) : 0, input ? unsigned(request.count) : 0);
        if (!mapping) {
            sent = modbus_reply_exception(context, query, ServerDeviceBusy);
        } else {
            if (read)
                std::copy(answer.registers.begin(), answer.registers.end(),
                          input ? mapping->tab_input_registers : mapping->tab_registers);
            sent = modbus_reply(context, query, length, mapping);
            modbus_mapping_free(mapping);
        }
    }
    if (sent < 0)
        return false;
    ++m_answered;
    return true;
}
