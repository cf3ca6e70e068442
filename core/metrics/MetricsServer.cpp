/*
 * Serves a text page over HTTP with civetweb and answers other requests with a short landing page
 * or an error. listen() starts the library and, for IPv6 endpoints, a relay in front of it;
 * close() undoes both. Requests arrive in civetweb's worker threads, go through beginRequest and
 * answer, and get the page from takePage. That page is either fixed by setPage or rendered by
 * makePage in this object's thread, which needs a running event loop, while the worker waits on
 * m_pageMade. The page and its bookkeeping are guarded by m_pageMutex.
 */
#include "metrics/MetricsServer.h"

#include "util/TcpRelay.h"

#include <QLoggingCategory>

#include <civetweb.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMetrics, "vantrel.metrics", QtWarningMsg)

namespace {

// Servers may be started repeatedly, yet the library is set up once per process; call_once also
// holds back a second thread until that is done.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mg_init_library(0); });
}

QByteArray portsOption(const QList<NetEndpoint> &endpoints)
{
    QStringList ports;
    for (const NetEndpoint &endpoint : endpoints)
        ports << endpoint.toString();
    return ports.join(QLatin1Char(',')).toLatin1();
}

void sendPlain(mg_connection *connection, int status, const char *reason, const char *extraHeader = "")
{
    // The newline counts in Content-Length: "Not Found" makes a body of 10 bytes. An extraHeader
    // must bring its own line end, as the next header follows it directly.
    const QByteArray body = QByteArray(reason) + '\n';
    mg_printf(connection,
              "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\n%s"
              "Connection: close\r\n\r\n",
              status, reason, body.size(), extraHeader);
    mg_write(connection, body.constData(), size_t(body.size()));
}

// Opens and closes a connection without waiting for it to be accepted.
void knock(const NetEndpoint &endpoint)
{
    const bool v6 = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (v6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(endpoint.port);
        // These bytes are already in network order and are copied as they are, whereas
        // toIPv4Address gives a host-order number that needs htonl.
        const Q_IPV6ADDR bytes = endpoint.address.toIPv6Address();
        std::memcpy(&address.sin6_addr, &bytes, sizeof bytes);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(endpoint.port);
        address.sin_addr.s_addr = htonl(endpoint.address.toIPv4Address());
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    ::close(fd);
}

} // namespace

MetricsServer::MetricsServer(QObject *parent)
    : QObject(parent)
{
}

MetricsServer::~MetricsServer()
{
    close();
}

// Returns null with the reason in error when civetweb does not start; otherwise the caller has to
// end the context with stop().
mg_context *MetricsServer::start(const QList<NetEndpoint> &endpoints, QString *error)
{
    initialiseLibrary();
    const QByteArray ports = portsOption(endpoints);
    const QByteArray threads = QByteArray::number(MaxConnections);
    const QByteArray requestSize = QByteArray::number(MaxRequestBytes);
    const QByteArray timeout = QByteArray::number(m_ioTimeout);
    // No document root: civetweb serves no file, only what beginRequest answers.
    const char *options[] = {"listening_ports", ports.constData(),
                             "num_threads", threads.constData(),
                             // Room for a crowd of connections without dropping a scraper's handshake.
                             "connection_queue", "64",
                             "listen_backlog", "512",
                             "max_request_size", requestSize.constData(),
                             "request_timeout_ms", timeout.constData(),
                             "enable_keep_alive", "no",
                             nullptr};
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.begin_request = &MetricsServer::beginRequest;
    callbacks.init_connection = &MetricsServer::initConnection;
    callbacks.connection_close = &MetricsServer::connectionClosed;
    callbacks.log_message = &MetricsServer::logMessage;
    mg_init_data init;
    std::memset(&init, 0, sizeof init);
    init.callbacks = &callbacks;
    init.user_data = this;
    init.configuration_options = options;
    char text[256] = {};
    unsigned code = 0;
    mg_error_data failure;
    failure.code = &code;
    failure.text = text;
    failure.text_buffer_size = sizeof text;
    mg_context *context = mg_start2(&init, &failure);
    if (!context)
        *error = QString::fromLocal8Bit(text).trimmed();
    return context;
}

// Returns true if at least one address is being listened on; endpoints that failed are reported in
// errors and the others are still served. On a server already listening the new list is ignored.
bool MetricsServer::listen(const QList<NetEndpoint> &endpoints, QStringList *errors)
{
    if (isListening() || endpoints.isEmpty())
        return isListening();
    // civetweb as Debian builds it has no IPv6: those endpoints are relayed to a port of its on the loopback.
    QList<NetEndpoint> direct;
    QList<NetEndpoint> relayed;
    for (const NetEndpoint &endpoint : endpoints)
        (endpoint.address.protocol() == QAbstractSocket::IPv6Protocol ? relayed : direct) << endpoint;
    QList<NetEndpoint> asked = direct;
    // Port 0 lets the system pick a free port. The entry must stay last, since the loop over the
    // ports below recognises it by that place.
    if (!relayed.isEmpty())
        asked << NetEndpoint{QHostAddress(QHostAddress::LocalHost), 0};
    QString error;
    QList<NetEndpoint> usable = asked;
    mg_context *context = start(usable, &error);
    if (!context && asked.size() > 1) {
        // civetweb listens on all or none: find out which ones fail, and listen on the others.
        usable.clear();
        for (const NetEndpoint &endpoint : asked) {
            QString alone;
            if (mg_context *probe = start({endpoint}, &alone)) {
                // The probe has to give up its port before the real start asks for it.
                stop(probe, {endpoint});
                usable << endpoint;
            } else {
                *errors << tr("Metrics server cannot listen on %1: %2").arg(endpoint.toString(), alone);
            }
        }
        if (!usable.isEmpty())
            context = start(usable, &error);
    } else if (!context) {
        *errors << tr("Metrics server cannot listen on %1: %2").arg(asked.first().toString(), error);
        return false;
    }
    if (!context)
        return false;
    mg_server_port ports[16];
    const int count = mg_get_server_ports(context, 16, ports);
    QStringList addresses;
    quint16 inner = 0;
    // Ports come in the order asked. With one IPv4 and one IPv6 endpoint, usable holds the IPv4
    // one and loopback port 0: index 0 becomes a listed address, index 1 becomes inner.
    for (int i = 0; i < count && i < usable.size(); ++i) {
        if (!relayed.isEmpty() && i == usable.size() - 1 && usable.last().port == 0
            && usable.last().address == QHostAddress::LocalHost)
            inner = quint16(ports[i].port);
        else
            addresses << NetEndpoint::Text(usable.at(i).address, quint16(ports[i].port));
    }
    if (inner != 0) {
        m_relay = std::make_unique<TcpRelay>(MaxConnections, RelayIdleTimeout);
        QStringList relayErrors;
        if (!m_relay->listen(relayed, {QHostAddress(QHostAddress::LocalHost), inner}, &relayErrors))
            m_relay.reset();
        for (const QString &relayError : qAsConst(relayErrors))
            *errors << tr("Metrics server cannot listen on %1").arg(relayError);
        if (m_relay)
            addresses << m_relay->listenAddresses();
    }
    // Possible when only IPv6 was asked and the relay could not listen: nothing but the inner port
    // is left, so civetweb is stopped again.
    if (addresses.isEmpty()) {
        stop(context, usable);
        return false;
    }
    m_context = context;
    m_endpoints = usable;
    m_addresses = addresses;
    emit listeningChanged(true);
    return true;
}

// The asked list must be the one the context was started with, in the same order, because
// addresses are matched to ports by index. Blocks until civetweb's threads have ended.
void MetricsServer::stop(mg_context *context, const QList<NetEndpoint> &asked)
{
    // The ports it listens on, with the addresses they were asked for (civetweb gives the ports in that order).
    QVector<NetEndpoint> wake;
    mg_server_port ports[16];
    const int count = mg_get_server_ports(context, 16, ports);
    for (int i = 0; i < count && i < asked.size(); ++i) {
        NetEndpoint endpoint{asked.at(i).address, quint16(ports[i].port)};
        // A wildcard address is for listening, not for connecting to, so the knock goes to the
        // loopback.
        if (endpoint.address == QHostAddress::AnyIPv4 || endpoint.address == QHostAddress::Any)
            endpoint.address = QHostAddress::LocalHost;
        else if (endpoint.address == QHostAddress::AnyIPv6)
            endpoint.address = QHostAddress::LocalHostIPv6;
        wake << endpoint;
    }
    // civetweb's listening thread looks at its stop flag only between waits of two seconds, or when a client
    // comes: it is sent clients until it has stopped, so that stopping takes milliseconds.
    std::atomic<bool> stopped{false};
    // mg_stop blocks, so it runs in a thread of its own while this one knocks.
    std::thread stopper([context, &stopped] {
        mg_stop(context);
        stopped = true;
    });
    while (!stopped) {
        for (const NetEndpoint &endpoint : qAsConst(wake))
            knock(endpoint);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopper.join();
}

void MetricsServer::close()
{
    if (!m_context)
        return;
    {
        // This thread makes no page while it stops the server: whoever waits for one is answered now.
        const std::lock_guard<std::mutex> locker(m_pageMutex);
        // Set under the mutex, so a worker cannot check the flag and then start waiting just after
        // the notification.
        m_closing = true;
    }
    m_pageMade.notify_all();
    if (m_relay) {
        m_relay->close();
        m_relay.reset();
    }
    stop(m_context, m_endpoints);
    {
        // Cleared only after the workers have ended, so that none goes back to waiting; a later
        // listen() starts with it false.
        const std::lock_guard<std::mutex> locker(m_pageMutex);
        m_closing = false;
    }
    m_context = nullptr;
    m_endpoints.clear();
    m_addresses.clear();
    emit listeningChanged(false);
}

void MetricsServer::setPage(const QByteArray &page)
{
    const std::lock_guard<std::mutex> locker(m_pageMutex);
    m_page = page;
    m_sourced = false;
}

// Call this in the object's own thread, where makePage uses m_source; the workers look only at
// m_hasSource. Resetting m_pagesMade makes the first request render a page whatever the age.
void MetricsServer::setPageSource(std::function<QByteArray()> render, int maxAge)
{
    m_source = std::move(render);
    const std::lock_guard<std::mutex> locker(m_pageMutex);
    m_sourced = true;
    m_hasSource = bool(m_source);
    m_pageAge = maxAge;
    m_pagesMade = 0;
    m_page.clear();
}

quint64 MetricsServer::pagesMade() const
{
    const std::lock_guard<std::mutex> locker(m_pageMutex);
    return m_pagesMade;
}

// Runs in a worker thread. Returns false when there is no source, when the page was not made
// within m_pageWait, or when the server closes first.
bool MetricsServer::takePage(QByteArray *page)
{
    using namespace std::chrono;
    std::unique_lock<std::mutex> locker(m_pageMutex);
    if (!m_sourced) {
        *page = m_page;
        return true;
    }
    if (!m_hasSource)
        return false;
    // With a maxAge of 1000, a page made 400 ms ago is handed out again and one of 1500 ms is not.
    if (m_pagesMade > 0 && steady_clock::now() - m_pageTime <= milliseconds(m_pageAge)) {
        *page = m_page;
        return true;
    }
    // Workers arriving together share one rendering: at m_pagesMade 4 each wants 5, the first
    // posts makePage and the rest only wait.
    const quint64 wanted = m_pagesMade + 1;
    if (!m_makeAsked) {
        m_makeAsked = true;
        QMetaObject::invokeMethod(this, &MetricsServer::makePage, Qt::QueuedConnection);
    }
    const bool made = m_pageMade.wait_for(locker, milliseconds(m_pageWait),
                                          [&] { return m_pagesMade >= wanted || m_closing || !m_hasSource; });
    if (!made || m_pagesMade < wanted || !m_hasSource)
        return false;
    *page = m_page;
    return true;
}

void MetricsServer::makePage()
{
    QByteArray page;
    // Rendered without the mutex, so workers can still take a page that is fresh enough or join
    // the wait.
    if (m_source)
        page = m_source();
    {
        const std::lock_guard<std::mutex> locker(m_pageMutex);
        // Cleared even without a source, otherwise no later request could ask again.
        m_makeAsked = false;
        if (m_source) {
            m_page = page;
            m_pageTime = std::chrono::steady_clock::now();
            ++m_pagesMade;
        }
    }
    m_pageMade.notify_all();
}

int MetricsServer::initConnection(const mg_connection *connection, void **data)
{
    Q_UNUSED(data)
    auto *self = static_cast<MetricsServer *>(mg_get_user_data(mg_get_context(connection)));
    ++self->m_open;
    return 0;
}

void MetricsServer::connectionClosed(const mg_connection *connection)
{
    auto *self = static_cast<MetricsServer *>(mg_get_user_data(mg_get_context(connection)));
    --self->m_open;
}

int MetricsServer::logMessage(const mg_connection *connection, const char *message)
{
    Q_UNUSED(connection)
    qCDebug(lcMetrics, "%s", message);
    return 1;
}

// A non-zero status tells civetweb that the request has been answered, so it does nothing more
// with it.
int MetricsServer::beginRequest(mg_connection *connection)
{
    auto *self = static_cast<MetricsServer *>(mg_get_user_data(mg_get_context(connection)));
    return self->answer(connection);
}

int MetricsServer::answer(mg_connection *connection)
{
    const mg_request_info *request = mg_get_request_info(connection);
    const char *uri = request->local_uri ? request->local_uri : "";
    const bool landing = std::strcmp(uri, "/") == 0;
    if (!landing && std::strcmp(uri, Path) != 0) {
        sendPlain(connection, 404, "Not Found");
        return 404;
    }
    const bool head = std::strcmp(request->request_method, "HEAD") == 0;
    if (!head && std::strcmp(request->request_method, "GET") != 0) {
        sendPlain(connection, 405, "Method Not Allowed", "Allow: GET, HEAD\r\n");
        return 405;
    }
    if (landing) {
        // As exporters answer a person who opens the address in a browser.
        static const QByteArray body = QByteArrayLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vantrel metrics</title></head>\n"
            "<body><h1>Vantrel metrics</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n");
        mg_printf(connection,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\n"
                  "Connection: close\r\n\r\n",
                  body.size());
        if (!head)
            mg_write(connection, body.constData(), size_t(body.size()));
        return 200;
    }
    // A copy of its own, so a slow client is written to without holding the mutex.
    QByteArray page;
    if (!takePage(&page)) {
        sendPlain(connection, 503, "Service Unavailable", "Retry-After: 1\r\n");
        return 503;
    }
    mg_printf(connection,
              "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\nCache-Control: no-store\r\n"
              "Connection: close\r\n\r\n",
              ContentType, page.size());
    // HEAD gets the same status and headers as GET, Content-Length included, but no body.
    if (!head)
        mg_write(connection, page.constData(), size_t(page.size()));
    // Counts page answers to GET and HEAD, not the landing page or errors.
    ++m_scrapes;
    return 200;
}
