#include "modbus/ModbusTcpServer.h"

#include <QLocalSocket>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <sys/socket.h>

#include <atomic>
#include <mutex>

namespace {

// A Modbus TCP request: MBAP header, unit, PDU.
QByteArray frame(quint16 transaction, int unit, const QByteArray &pdu)
{
    QByteArray bytes(7, '\0');
    qToBigEndian<quint16>(transaction, bytes.data());
    qToBigEndian<quint16>(quint16(pdu.size() + 1), bytes.data() + 4);
    bytes[6] = char(unit);
    return bytes + pdu;
}

QByteArray read(int function, int first, int count)
{
    QByteArray pdu(5, '\0');
    pdu[0] = char(function);
    qToBigEndian<quint16>(quint16(first), pdu.data() + 1);
    qToBigEndian<quint16>(quint16(count), pdu.data() + 3);
    return pdu;
}

// Reads whole replies until count have come or the time is up; each reply's PDU by transaction.
QMap<quint16, QByteArray> replies(QIODevice &socket, int count, int timeout = 5000)
{
    QMap<quint16, QByteArray> got;
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < timeout) {
        if (!socket.bytesAvailable())
            socket.waitForReadyRead(100);
        buffer += socket.readAll();
        while (buffer.size() >= 7) {
            const int length = qFromBigEndian<quint16>(buffer.constData() + 4);
            if (buffer.size() < 6 + length)
                break;
            got.insert(qFromBigEndian<quint16>(buffer.constData()), buffer.mid(7, length - 1));
            buffer.remove(0, 6 + length);
        }
    }
    return got;
}

} // namespace

// The server with a source that knows unit 1's registers 100-109 (each its own number), over a raw socket.
class TstModbusTcpServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestsAndExceptions_data();
    void requestsAndExceptions();
    void floodIsAnsweredBusy();
    void pipelinedRequestsAnsweredInOrder();
    void closeEndsClients();
    void writesFromAdoptedClientsDeferred();

private:
    std::mutex m_writesMutex;
    QVector<ModbusTcpServer::Request> m_writes;
    std::unique_ptr<ModbusTcpServer> m_server;
    std::atomic<int> m_asked{0};
    quint16 m_port = 0;
};

void TstModbusTcpServer::init()
{
    m_asked = 0;
    m_server = std::make_unique<ModbusTcpServer>([this](const ModbusTcpServer::Request &request) {
        ++m_asked;
        ModbusTcpServer::Answer answer;
        if (request.function == 6 || request.function == 16) {
            std::lock_guard<std::mutex> lock(m_writesMutex);
            m_writes << request;
            answer.deferred = true;
        } else if (request.unit != 1)
            answer.exception = ModbusTcpServer::GatewayTargetFailed;
        else if (request.first < 100 || request.first + request.count > 110)
            answer.exception = ModbusTcpServer::IllegalDataAddress;
        else
            for (int i = 0; i < request.count; ++i)
                answer.registers << quint16(request.first + i);
        return answer;
    });
    NetEndpoint endpoint;
    QString error;
    QVERIFY(ModbusTcpServer::ParseEndpoint(QStringLiteral("127.0.0.1:0"), &endpoint, &error));
    QStringList errors;
    QVERIFY(m_server->listen({endpoint}, &errors));
    m_port = quint16(m_server->listenAddresses().first().section(QLatin1Char(':'), -1).toUInt());
    QVERIFY(m_port != 0);
}

void TstModbusTcpServer::cleanup()
{
    m_server.reset();
}

void TstModbusTcpServer::requestsAndExceptions_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("asked");
    QTest::newRow("holding") << 1 << read(3, 101, 2) << QByteArray::fromHex("0304") + QByteArray::fromHex("00650066") << true;
    QTest::newRow("input") << 1 << read(4, 109, 1) << QByteArray::fromHex("0402006d") << true;
    QTest::newRow("unknown register") << 1 << read(3, 108, 3) << QByteArray::fromHex("8302") << true;
    QTest::newRow("unit gone") << 7 << read(4, 100, 1) << QByteArray::fromHex("840b") << true;
    QTest::newRow("no registers") << 1 << read(3, 100, 0) << QByteArray::fromHex("8303") << false;
    QTest::newRow("too many") << 1 << read(3, 100, 126) << QByteArray::fromHex("8303") << false;
    QTest::newRow("coils") << 1 << read(1, 100, 1) << QByteArray::fromHex("8101") << false;
    QTest::newRow("write one") << 1 << QByteArray::fromHex("06006500ff") << QByteArray::fromHex("8601") << false;
    QTest::newRow("write several") << 1 << QByteArray::fromHex("100065000102ffff") << QByteArray::fromHex("9001") << false;
}

void TstModbusTcpServer::requestsAndExceptions()
{
    QFETCH(int, unit);
    QFETCH(QByteArray, pdu);
    QFETCH(QByteArray, expected);
    QFETCH(bool, asked);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(frame(0x1234, unit, pdu));
    const QMap<quint16, QByteArray> got = replies(socket, 1);
    QCOMPARE(got.value(0x1234).toHex(), expected.toHex());
    QCOMPARE(m_asked.load() > 0, asked);
}

void TstModbusTcpServer::floodIsAnsweredBusy()
{
    // More than a second's allowance at once: the rest is answered busy without troubling the source.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(socket.waitForConnected(5000));
    const int sent = ModbusTcpServer::MaxRequestsPerSecond + 20;
    QByteArray burst;
    for (int i = 0; i < sent; ++i)
        burst += frame(quint16(i), 1, read(3, 100, 1));
    socket.write(burst);
    const QMap<quint16, QByteArray> got = replies(socket, sent);
    QCOMPARE(got.size(), sent);
    int busy = 0;
    for (const QByteArray &reply : got)
        busy += reply == QByteArray::fromHex("8306");
    QVERIFY2(busy <= 20, qPrintable(QString::number(busy)));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Unless a sanitizer makes the burst outlast the second.
    QVERIFY2(busy >= 1, qPrintable(QString::number(busy)));
#endif
    QCOMPARE(m_asked.load(), sent - busy);
}

void TstModbusTcpServer::pipelinedRequestsAnsweredInOrder()
{
    // Two clients, one pipelining: each gets its own answers under its own transactions.
    QTcpSocket one;
    QTcpSocket two;
    for (QTcpSocket *socket : {&one, &two}) {
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket->waitForConnected(5000));
    }
    one.write(frame(1, 1, read(3, 100, 1)) + frame(2, 1, read(3, 105, 1)) + frame(3, 1, read(4, 109, 1)));
    two.write(frame(1, 1, read(4, 102, 2)));
    const QMap<quint16, QByteArray> first = replies(one, 3);
    const QMap<quint16, QByteArray> second = replies(two, 1);
    QCOMPARE(first.value(1).toHex(), QByteArray("03020064"));
    QCOMPARE(first.value(2).toHex(), QByteArray("03020069"));
    QCOMPARE(first.value(3).toHex(), QByteArray("0402006d"));
    QCOMPARE(second.value(1).toHex(), QByteArray("040400660067"));
}

void TstModbusTcpServer::closeEndsClients()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(socket.waitForConnected(5000));
    QTRY_COMPARE(m_server->clientCount(), 1);
    m_server->close();
    QVERIFY(!m_server->isListening());
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(!late.waitForConnected(1000) || late.waitForDisconnected(1000));
}

void TstModbusTcpServer::writesFromAdoptedClientsDeferred()
{
    // A connection handed over by a TLS front may write; its answer waits for the source, and so does its next
    // request, while other clients are served meanwhile.
    int pair[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
    QLocalSocket secure;
    QVERIFY(secure.setSocketDescriptor(pair[0]));
    m_server->adopt(pair[1], QStringLiteral("192.0.2.7:4000"), QStringLiteral("Master"), QStringLiteral("CN=bms"));
    secure.write(frame(1, 1, QByteArray::fromHex("06006500ff")) + frame(2, 1, read(3, 100, 1)));
    const auto written = [this] {
        std::lock_guard<std::mutex> lock(m_writesMutex);
        return m_writes;
    };
    QTRY_COMPARE(written().size(), 1);
    const ModbusTcpServer::Request write = written().first();
    QCOMPARE(write.first, 0x65);
    QCOMPARE(write.values, QVector<quint16>{0xff});
    QCOMPARE(write.role, QStringLiteral("Master"));
    QCOMPARE(write.subject, QStringLiteral("CN=bms"));
    QCOMPARE(write.peer, QStringLiteral("192.0.2.7:4000"));

    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(other.waitForConnected(5000));
    other.write(frame(9, 1, read(4, 109, 1)));
    QCOMPARE(replies(other, 1).value(9).toHex(), QByteArray("0402006d"));
    QVERIFY(replies(secure, 1, 200).isEmpty());

    m_server->complete(write.id + 1000, {});
    m_server->complete(write.id, {});
    const QMap<quint16, QByteArray> got = replies(secure, 2);
    QCOMPARE(got.value(1).toHex(), QByteArray("06006500ff"));
    QCOMPARE(got.value(2).toHex(), QByteArray("03020064"));

    // Several registers, refused by the source.
    secure.write(frame(3, 1, QByteArray::fromHex("10006500020400010002")));
    QTRY_COMPARE(written().size(), 2);
    QCOMPARE(written().at(1).values, (QVector<quint16>{1, 2}));
    ModbusTcpServer::Answer refused;
    refused.exception = ModbusTcpServer::ServerDeviceFailure;
    m_server->complete(written().at(1).id, refused);
    QCOMPARE(replies(secure, 1).value(3).toHex(), QByteArray("9004"));
    // A frame whose byte count does not fit its registers is not the source's to see.
    secure.write(frame(4, 1, QByteArray::fromHex("100065000203000100")));
    QCOMPARE(replies(secure, 1).value(4).toHex(), QByteArray("9003"));
    QCOMPARE(written().size(), 2);
}

QTEST_GUILESS_MAIN(TstModbusTcpServer)
#include "tst_ModbusTcpServer.moc"
