/*
 * Runs a TcpRelay between a client on the IPv6 loopback and an echo server on the IPv4 loopback.
 * For each test, init() starts the server and a new relay on ports the system picks, and keeps the
 * relay's port in m_port, which connectClient() dials. The tests then watch the returned bytes,
 * the state of the client socket and the relay's connection count. They wait with QTRY macros
 * because the echo server answers from the event loop, which those macros keep running.
 */
#include "util/TcpRelay.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// The relay between an IPv6 client and a server on the IPv4 loopback (an upper-casing echo here).
class TstTcpRelay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bytesBothWaysAndTheEnd();
    void connectionsBeyondTheLimitAreClosed();
    void idleConnectionsAreClosed();

private:
    std::unique_ptr<QTcpSocket> connectClient();

    QTcpServer m_target;
    std::unique_ptr<TcpRelay> m_relay;
    quint16 m_port = 0;
};

void TstTcpRelay::init()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        QSKIP("this machine has no IPv6 loopback");
    QVERIFY(m_target.listen(QHostAddress::LocalHost, 0));
    connect(&m_target, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is emptied
        // here.
        while (QTcpSocket *peer = m_target.nextPendingConnection()) {
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                const QByteArray got = peer->readAll();
                // "end" asks the server to answer and close, as an HTTP server does.
                peer->write(got.toUpper());
                // disconnectFromHost() sends what is still in the write buffer before it closes,
                // so the answer is not lost.
                if (got.contains("end"))
                    peer->disconnectFromHost();
            });
        }
    });
    m_relay = std::make_unique<TcpRelay>(2, 2000);
    QStringList errors;
    QVERIFY(m_relay->listen({{QHostAddress::LocalHostIPv6, 0}}, {QHostAddress::LocalHost, m_target.serverPort()}, &errors));
    // An IPv6 address has colons of its own, so the port is what follows the last one. An empty
    // list gives 0, which the next check catches.
    m_port = quint16(m_relay->listenAddresses().value(0).section(QLatin1Char(':'), -1).toUInt());
    QVERIFY(m_port != 0);
}

void TstTcpRelay::cleanup()
{
    m_relay.reset();
    m_target.close();
}

std::unique_ptr<QTcpSocket> TstTcpRelay::connectClient()
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHostIPv6, m_port);
    // The system may finish the handshake before the relay accepts, so a connected socket does not
    // mean that connectionCount() has risen yet.
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

void TstTcpRelay::bytesBothWaysAndTheEnd()
{
    auto client = connectClient();
    QVERIFY(client);
    QByteArray sent(200 * 1024, 'a');
    client->write(sent);
    QByteArray got;
    // The condition is evaluated again and again, and each pass appends what has arrived since the
    // last one.
    QTRY_VERIFY_WITH_TIMEOUT((got += client->readAll()).size() == sent.size(), 10000);
    QCOMPARE(got, sent.toUpper());
    client->write("end");
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(client->readAll(), QByteArray("END"));
    QTRY_COMPARE(m_relay->connectionCount(), 0);
}

void TstTcpRelay::connectionsBeyondTheLimitAreClosed()
{
    auto one = connectClient();
    auto two = connectClient();
    QVERIFY(one && two);
    QTRY_COMPARE(m_relay->connectionCount(), 2);
    auto three = connectClient();
    // The relay may close the third connection early enough for connectClient() to return null,
    // which counts as refused too.
    if (three)
        QTRY_COMPARE(three->state(), QAbstractSocket::UnconnectedState);
    // The two still pass bytes.
    QCOMPARE(one->state(), QAbstractSocket::ConnectedState);
    one->write("x");
    QByteArray echoed;
    QTRY_COMPARE((echoed += one->readAll()), QByteArray("X"));
    QCOMPARE(m_relay->connectionCount(), 2);
}

void TstTcpRelay::idleConnectionsAreClosed()
{
    auto quiet = connectClient();
    QVERIFY(quiet);
    QTRY_COMPARE(m_relay->connectionCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(quiet->state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(m_relay->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TstTcpRelay)
#include "tst_TcpRelay.moc"
