#include "metrics/MetricsServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a client got: the status code (0 when the connection closed without an answer) and the body.
struct Reply
{
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

Reply exchange(quint16 port, const QByteArray &request, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray all;
    // The server closes every connection after its answer.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        all += socket.readAll();
    all += socket.readAll();
    Reply reply;
    const int end = all.indexOf("\r\n\r\n");
    if (!all.startsWith("HTTP/1.") || end < 0)
        return reply;
    reply.status = all.mid(9, 3).toInt();
    reply.headers = all.left(end);
    reply.body = all.mid(end + 4);
    return reply;
}

Reply get(quint16 port, const QByteArray &path = "/metrics")
{
    return exchange(port, "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

quint16 portOf(const MetricsServer &server)
{
    return quint16(server.listenAddresses().value(0).section(QLatin1Char(':'), -1).toUInt());
}

// Gets from other threads, so that this one is free to make the page; their replies in order.
std::vector<Reply> getFromThreads(quint16 port, int clients)
{
    std::vector<Reply> replies(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&replies, &done, i, port] {
            replies[size_t(i)] = get(port);
            ++done;
        });
    while (done < clients)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (std::thread &thread : threads)
        thread.join();
    return replies;
}

} // namespace

// The HTTP side of the metrics: the one page, the answers to everything else, and the bounds hostile clients
// meet. Real sockets on the loopback; the server's threads are civetweb's.
class TstMetricsServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void servesTheLatestPage();
    void oversizeRequestIsRefused_data();
    void oversizeRequestIsRefused();
    void connectionsOverTheLimitWait();
    void clientThatDoesNotReadIsCutOff();
    void idleConnectionsDoNotStarveScrapes();
    void listenProblemsAreTold();
    void pageChangesWhileClientsRead();
    void largePagesArriveWhole();
    void ipv6BesideIpv4();
    void pagesAreMadeWhenAskedFor();
    void busyOwnerIsToldNotOld();

private:
    std::unique_ptr<MetricsServer> m_server;
    quint16 m_port = 0;
};

void TstMetricsServer::init()
{
    m_server = std::make_unique<MetricsServer>();
    m_server->setIoTimeout(1000);
    QStringList errors;
    QVERIFY(m_server->listen({{QHostAddress::LocalHost, 0}}, &errors));
    QVERIFY(errors.isEmpty());
    m_port = portOf(*m_server);
    QVERIFY(m_port != 0);
    m_server->setPage("# TYPE up gauge\nup 1\n");
}

void TstMetricsServer::cleanup()
{
    m_server.reset();
}

void TstMetricsServer::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray end = " HTTP/1.1\r\nHost: x\r\n\r\n";
    QTest::newRow("GET /metrics") << "GET /metrics" + end << 200 << QByteArray("# TYPE up gauge\nup 1\n");
    QTest::newRow("with a query") << "GET /metrics?name[]=up" + end << 200 << QByteArray("# TYPE up gauge\nup 1\n");
    QTest::newRow("HEAD, no body") << "HEAD /metrics" + end << 200 << QByteArray();
    QTest::newRow("HTTP/1.0") << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << 200
                              << QByteArray("# TYPE up gauge\nup 1\n");
    QTest::newRow("landing page") << "GET /" + end << 200 << QByteArray("<a href=\"/metrics\">");
    QTest::newRow("another path") << "GET /metrics/x" + end << 404 << QByteArray("Not Found\n");
    QTest::newRow("a file's name") << "GET /../../etc/passwd" + end << 404 << QByteArray("Not Found\n");
    QTest::newRow("POST") << "POST /metrics" + end << 405 << QByteArray("Method Not Allowed\n");
    QTest::newRow("garbage") << QByteArray("\x01\x02 hello\r\n\r\n") << 400 << QByteArray();
}

void TstMetricsServer::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const Reply reply = exchange(m_port, request);
    QCOMPARE(reply.status, status);
    if (status == 200 && body.startsWith('<')) {
        QVERIFY(reply.headers.contains("Content-Type: text/html; charset=utf-8"));
        QVERIFY2(reply.body.contains(body), reply.body.constData());
        QTRY_COMPARE(m_server->connectionCount(), 0);
        return;
    }
    if (status == 200) {
        QVERIFY(reply.headers.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
        QVERIFY(reply.headers.contains("Content-Length: 21"));
    }
    if (status != 400)
        QCOMPARE(reply.body, body);
    // Every answer closes its connection, so none is left behind.
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

void TstMetricsServer::servesTheLatestPage()
{
    const quint64 before = m_server->scrapeCount();
    m_server->setPage("a 1\n");
    QCOMPARE(get(m_port).body, QByteArray("a 1\n"));
    m_server->setPage("a 2\n");
    QCOMPARE(get(m_port).body, QByteArray("a 2\n"));
    get(m_port, "/nothing");
    QCOMPARE(m_server->scrapeCount(), before + 2);
}

void TstMetricsServer::oversizeRequestIsRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("request line") << "GET /metrics?" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n";
    QTest::newRow("one header") << "GET /metrics HTTP/1.1\r\nX-Long: " + QByteArray(9000, 'b') + "\r\n\r\n";
    QByteArray many = "GET /metrics HTTP/1.1\r\n";
    for (int i = 0; i < 200; ++i)
        many += "X-Header-" + QByteArray::number(i) + ": " + QByteArray(40, 'c') + "\r\n";
    QTest::newRow("many headers") << many + "\r\n";
}

void TstMetricsServer::oversizeRequestIsRefused()
{
    QFETCH(QByteArray, request);
    const Reply reply = exchange(m_port, request);
    QVERIFY2(reply.status != 200, reply.headers.constData());
    QVERIFY(reply.body.isEmpty() || !reply.body.contains("up 1"));
    QTRY_COMPARE(m_server->connectionCount(), 0);
    // The server goes on serving.
    QCOMPARE(get(m_port).status, 200);
}

void TstMetricsServer::connectionsOverTheLimitWait()
{
    // Clients that start a request and never finish it hold their connection until the time-out.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < MetricsServer::MaxConnections + 10; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket->waitForConnected(5000));
        socket->write("GET /metrics HTTP/1.1\r\n");
        QVERIFY(socket->waitForBytesWritten(5000));
        slow.push_back(std::move(socket));
    }
    QTRY_COMPARE(m_server->connectionCount(), MetricsServer::MaxConnections);
    // Never more at once; a scrape behind them is served once they are cut off.
    QElapsedTimer took;
    took.start();
    QCOMPARE(get(m_port).status, 200);
    QVERIFY2(took.elapsed() >= m_server->ioTimeout() / 2, qPrintable(QString::number(took.elapsed())));
    for (auto &socket : slow) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            QVERIFY(socket->waitForDisconnected(5000));
    }
    QTRY_COMPARE(m_server->connectionCount(), 0);
}

// Connections that send nothing, far more than the server serves at once: a scrape behind them is still answered
// within a second, with the default time-out.
void TstMetricsServer::idleConnectionsDoNotStarveScrapes()
{
    m_server.reset();
    m_server = std::make_unique<MetricsServer>();
    QStringList errors;
    QVERIFY(m_server->listen({{QHostAddress::LocalHost, 0}}, &errors));
    m_port = portOf(*m_server);
    m_server->setPage("up 1\n");
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        idle.push_back(fd);
    }
    QElapsedTimer took;
    took.start();
    const Reply reply = get(m_port);
    const qint64 elapsed = took.elapsed();
    for (int fd : idle)
        ::close(fd);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("up 1\n"));
    qInfo("scrape behind 300 idle connections: %lld ms (target < 1000 ms)", elapsed);
    // The sanitizers slow the workers' every step; the bound is the one a user meets.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
#else
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
#endif
}

void TstMetricsServer::clientThatDoesNotReadIsCutOff()
{
    // A page far larger than the socket buffers of a client that reads nothing.
    m_server->setPage(QByteArray(32 * 1024 * 1024, 'x'));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    const QByteArray request = "GET /metrics HTTP/1.1\r\n\r\n";
    QCOMPARE(::send(fd, request.constData(), size_t(request.size()), 0), ssize_t(request.size()));
    QTRY_COMPARE(m_server->connectionCount(), 1);
    // Others are served meanwhile.
    m_server->setPage("b 1\n");
    QCOMPARE(get(m_port).body, QByteArray("b 1\n"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, 10000);
    ::close(fd);
}

void TstMetricsServer::listenProblemsAreTold()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const NetEndpoint busy{QHostAddress::LocalHost, taken.serverPort()};
    {
        MetricsServer server;
        QStringList errors;
        QVERIFY(!server.listen({busy}, &errors));
        QVERIFY(!server.isListening());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(busy.toString()), qPrintable(errors.first()));
    }
    {
        MetricsServer server;
        QStringList errors;
        QVERIFY(server.listen({busy, {QHostAddress::LocalHost, 0}}, &errors));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(busy.toString()), qPrintable(errors.first()));
        QCOMPARE(server.listenAddresses().size(), 1);
        server.setPage("c 1\n");
        QCOMPARE(get(portOf(server)).body, QByteArray("c 1\n"));
    }
}

void TstMetricsServer::ipv6BesideIpv4()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        QSKIP("this machine has no IPv6 loopback");
    const NetEndpoint taken{QHostAddress::LocalHostIPv6, probe.serverPort()};
    MetricsServer server;
    QStringList errors;
    QVERIFY(server.listen({{QHostAddress::LocalHostIPv6, 0}, {QHostAddress::LocalHost, 0}, taken}, &errors));
    // The one in use is told; the loopback port the IPv6 clients are passed to is no address of the server's.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(taken.toString()), qPrintable(errors.first()));
    const QStringList addresses = server.listenAddresses();
    QCOMPARE(addresses.size(), 2);
    QVERIFY2(addresses.at(0).startsWith(QLatin1String("127.0.0.1:")) && addresses.at(1).startsWith(QLatin1String("[::1]:")),
             qPrintable(addresses.join(QLatin1Char(' '))));
    QByteArray page;
    while (page.size() < 1024 * 1024)
        page += "vantrel_ups_up{ups=\"ups" + QByteArray::number(page.size() % 247) + "\"} 1\n";
    server.setPage(page);
    const quint16 v6 = quint16(addresses.at(1).section(QLatin1Char(':'), -1).toUInt());
    const quint16 v4 = quint16(addresses.at(0).section(QLatin1Char(':'), -1).toUInt());
    const QByteArray request = "GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n";
    const Reply overV6 = exchange(v6, request, QHostAddress::LocalHostIPv6);
    QCOMPARE(overV6.status, 200);
    QCOMPARE(overV6.body.size(), page.size());
    QVERIFY(overV6.body == page);
    QCOMPARE(exchange(v4, request).body.size(), page.size());
    QCOMPARE(exchange(v6, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", QHostAddress::LocalHostIPv6).status, 200);
    server.close();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHostIPv6, v6);
    QVERIFY(!late.waitForConnected(1000) || late.waitForDisconnected(1000));
}

void TstMetricsServer::pageChangesWhileClientsRead()
{
    // One of the pages written is there before the first request.
    m_server->setPage("n 1\n");
    std::atomic<bool> stop{false};
    std::thread writer([this, &stop] {
        for (int i = 0; !stop; ++i)
            m_server->setPage("n " + QByteArray::number(i % 2 ? 1 : 2222) + '\n');
    });
    // Joined however the test ends.
    const auto joined = qScopeGuard([&stop, &writer] {
        stop = true;
        writer.join();
    });
    for (int i = 0; i < 20; ++i) {
        const QByteArray body = get(m_port).body;
        QVERIFY2(body == "n 1\n" || body == "n 2222\n", body.constData());
    }
}

// A page of a full bus (2 MB) reaches every scraper whole, also one that starts reading only when the server has
// written all it could and closed: the close waits for the kernel to send what it holds.
void TstMetricsServer::largePagesArriveWhole()
{
    QByteArray page;
    for (int line = 0; page.size() < 2 * 1024 * 1024; ++line)
        page += "vantrel_ups_input_voltage_volts{unit=\"" + QByteArray::number(line % 247) + "\",phase=\"A\"} 230.4\n";
    m_server->setPage(page);
    std::vector<std::thread> scrapers;
    std::vector<qint64> received(8, -1);
    for (size_t i = 0; i < received.size(); ++i) {
        scrapers.emplace_back([this, i, &received] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                ::close(fd);
                return;
            }
            const QByteArray request = "GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n";
            if (::send(fd, request.constData(), size_t(request.size()), 0) != request.size()) {
                ::close(fd);
                return;
            }
            // A slow reader: the answer waits in the kernel meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QByteArray all;
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                all.append(buffer, int(got));
            }
            ::close(fd);
            const int end = all.indexOf("\r\n\r\n");
            received[i] = end < 0 ? 0 : all.size() - end - 4;
        });
    }
    for (std::thread &scraper : scrapers)
        scraper.join();
    for (size_t i = 0; i < received.size(); ++i)
        QCOMPARE(received[i], qint64(page.size()));
}


void TstMetricsServer::pagesAreMadeWhenAskedFor()
{
    int made = 0;
    m_server->setPageSource([&made] { return "made " + QByteArray::number(++made) + '\n'; }, 60000);
    QCoreApplication::processEvents();
    QCOMPARE(made, 0);
    // A crowd asking at once shares one page, and so does whoever comes within its age.
    for (const Reply &reply : getFromThreads(m_port, 8)) {
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("made 1\n"));
    }
    QCOMPARE(getFromThreads(m_port, 1).front().body, QByteArray("made 1\n"));
    QCOMPARE(made, 1);
    QCOMPARE(m_server->pagesMade(), quint64(1));
    // Past its age, the next scrape gets a new page.
    m_server->setPageSource([&made] { return "made " + QByteArray::number(++made) + '\n'; }, 0);
    QCOMPARE(getFromThreads(m_port, 1).front().body, QByteArray("made 2\n"));
    QCOMPARE(getFromThreads(m_port, 1).front().body, QByteArray("made 3\n"));
    // Nothing asks for pages nobody reads.
    QCoreApplication::processEvents();
    QCOMPARE(made, 3);
    // No source: told, not given an empty page.
    m_server->setPageSource({}, 0);
    QCOMPARE(getFromThreads(m_port, 1).front().status, 503);
    QCOMPARE(made, 3);
}

void TstMetricsServer::busyOwnerIsToldNotOld()
{
    int made = 0;
    m_server->setPageSource([&made] { return "made " + QByteArray::number(++made) + '\n'; }, 0);
    QCOMPARE(getFromThreads(m_port, 1).front().body, QByteArray("made 1\n"));
    // This thread busy (here: waiting for the client) makes no page in time: the client is told so.
    m_server->setPageWait(100);
    Reply late;
    std::thread client([this, &late] { late = get(m_port); });
    client.join();
    QCOMPARE(late.status, 503);
    QVERIFY(late.headers.contains("Retry-After: 1"));
    // Free again, it serves a new page.
    const Reply again = getFromThreads(m_port, 1).front();
    QCOMPARE(again.status, 200);
    QVERIFY2(again.body == "made 2\n" || again.body == "made 3\n", again.body.constData());

    // Closing while a client waits for a page does not wait out the page wait.
    m_server->setPageWait(60000);
    std::thread waiting([this, &late] { late = get(m_port); });
    while (m_server->connectionCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer closing;
    closing.start();
    m_server->close();
    waiting.join();
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
    QVERIFY(late.status != 200);
}

QTEST_GUILESS_MAIN(TstMetricsServer)
#include "tst_MetricsServer.moc"
