#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TcpRelay;
struct mg_connection;
struct mg_context;

// Serves one page, GET /metrics, over HTTP for Prometheus and other scrapers. The HTTP is civetweb's. The page is
// either fixed (setPage) or made when asked for (setPageSource): then a request finding no page younger than the
// page age has the owner's thread make one, and waits for it at most pageWait(); clients asking together share
// it. The owner's thread never waits for a client, and a page made is never served after its age. When the owner
// is too busy to make the page in time, the client is told 503 rather than given an old one.
//
// Bounds: at most MaxConnections clients are served at once (more wait to be accepted); a request
// line or header over MaxRequestBytes is refused; a client that neither sends its request nor reads its answer
// within IoTimeout is cut off. Every answer closes its connection. A scraper sends its request with the
// connection's last handshake packet, so the short time-out costs it nothing, and a crowd of idle connections
// holds every worker for IoTimeout at most: 300 of them delay a scrape by three rounds, under a second.
class MIRROXCORE_EXPORT MetricsServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 9873;
    static constexpr int MaxConnections = 128;
    static constexpr int MaxRequestBytes = 8192;
    static constexpr int IoTimeout = 250;
    static constexpr const char *Path = "/metrics";
    static constexpr const char *ContentType = "text/plain; version=0.0.4; charset=utf-8";
    static constexpr int PageWait = 2000;
    // A relayed (IPv6) connection with no byte either way for this long is closed; civetweb's own IoTimeout
    // bounds the request.
    static constexpr int RelayIdleTimeout = 5000;

    explicit MetricsServer(QObject *parent = nullptr);
    ~MetricsServer() override;

    static bool ParseEndpoint(const QString &text, NetEndpoint *endpoint, QString *error)
    {
        return NetEndpoint::Parse(text, DefaultPort, endpoint, error);
    }

    // Listens on every endpoint it can; errors gets a sentence for each one that failed. True when at least
    // one listens.
    bool listen(const QList<NetEndpoint> &endpoints, QStringList *errors);
    // Waits for the requests being answered, which are bounded by IoTimeout.
    void close();
    bool isListening() const { return m_context != nullptr; }
    // As "address:port"; a port given as 0 shows the one chosen.
    QStringList listenAddresses() const { return m_addresses; }

    // Applies from the next listen().
    void setIoTimeout(int msec) { m_ioTimeout = msec; }
    int ioTimeout() const { return m_ioTimeout; }
    // Clients being served now.
    int connectionCount() const { return m_open.load(); }

    // The page served from now on, in place of any source; may be called from any thread.
    void setPage(const QByteArray &page);
    // Pages made by render on this object's thread when asked for, each served for maxAge milliseconds at most.
    // An empty function stops it (requests are then told 503). Called on this object's thread.
    void setPageSource(std::function<QByteArray()> render, int maxAge);
    void setPageWait(int msec) { m_pageWait = msec; }
    int pageWait() const { return m_pageWait; }
    // Pages made by the source since it was set.
    quint64 pagesMade() const;
    // Requests answered with the page since the server started.
    quint64 scrapeCount() const { return m_scrapes.load(); }

signals:
    void listeningChanged(bool listening);

private:
    static int beginRequest(mg_connection *connection);
    static int initConnection(const mg_connection *connection, void **data);
    static void connectionClosed(const mg_connection *connection);
    static int logMessage(const mg_connection *connection, const char *message);
    int answer(mg_connection *connection);
    // On a civetweb thread: the page to serve, false when none could be had in time.
    bool takePage(QByteArray *page);
    void makePage();
    mg_context *start(const QList<NetEndpoint> &endpoints, QString *error);
    static void stop(mg_context *context, const QList<NetEndpoint> &endpoints);

    mg_context *m_context = nullptr;
    std::unique_ptr<TcpRelay> m_relay;
    QList<NetEndpoint> m_endpoints;
    int m_ioTimeout = IoTimeout;
    QStringList m_addresses;
    std::function<QByteArray()> m_source;
    int m_pageWait = PageWait;
    mutable std::mutex m_pageMutex;
    std::condition_variable m_pageMade;
    QByteArray m_page;
    bool m_sourced = false;
    bool m_hasSource = false;
    int m_pageAge = 0;
    std::chrono::steady_clock::time_point m_pageTime;
    quint64 m_pagesMade = 0;
    bool m_makeAsked = false;
    bool m_closing = false;
    std::atomic<int> m_open{0};
    std::atomic<quint64> m_scrapes{0};
};
