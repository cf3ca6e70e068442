#include "modbus/ModbusTcpServer.h"
#include "modbus/ModbusTlsFront.h"
#include "TestCertificates.h"

#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <mutex>

namespace {

QByteArray readFrame()
{
    // Transaction 7, unit 1, read holding registers 100, one of them.
    return QByteArray::fromHex("000700000006010300640001");
}

} // namespace

// MODBUS/TCP Security in front of the server: who gets in, and the role and subject the server is told.
class TstModbusTlsFront : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clients_data();
    void clients();
    void noCertificateNoEntry();

private:
    bool connectClient(QSslSocket *socket, const QString &name);

    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    std::unique_ptr<ModbusTcpServer> m_server;
    std::unique_ptr<ModbusTlsFront> m_front;
    std::mutex m_mutex;
    QString m_role;
    QString m_subject;
    quint16 m_port = 0;
};

void TstModbusTlsFront::initTestCase()
{
    QString error;
    QVERIFY2(m_certificates.make(m_dir.path(), &error), qPrintable(error));
    QVERIFY2(m_certificates.makeClient(m_dir.path(), QStringLiteral("operator"), QStringLiteral("Operator"), false, &error),
             qPrintable(error));
    QVERIFY2(m_certificates.makeClient(m_dir.path(), QStringLiteral("plain"), QString(), false, &error), qPrintable(error));
    QVERIFY2(m_certificates.makeClient(m_dir.path(), QStringLiteral("stranger"), QStringLiteral("Operator"), true, &error),
             qPrintable(error));
}

void TstModbusTlsFront::init()
{
    m_server = std::make_unique<ModbusTcpServer>([this](const ModbusTcpServer::Request &request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_role = request.role;
        m_subject = request.subject;
        ModbusTcpServer::Answer answer;
        answer.registers = {quint16(request.first)};
        return answer;
    });
    NetEndpoint endpoint;
    QString error;
    QVERIFY(ModbusTcpServer::ParseEndpoint(QStringLiteral("127.0.0.1:0"), &endpoint, &error));
    QStringList errors;
    QVERIFY(m_server->listen({endpoint}, &errors));
    m_front = std::make_unique<ModbusTlsFront>(m_server.get());
    QSslConfiguration tls;
    tls.setLocalCertificate(QSslCertificate::fromPath(m_certificates.certificateFile).value(0));
    QFile key(m_certificates.keyFile);
    QVERIFY(key.open(QIODevice::ReadOnly));
    tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    tls.setCaCertificates(QSslCertificate::fromPath(m_certificates.caFile));
    m_front->setConfiguration(tls);
    QVERIFY(m_front->listen({endpoint}, &errors));
    m_port = quint16(m_front->listenAddresses().first().section(QLatin1Char(':'), -1).toUInt());
}

void TstModbusTlsFront::cleanup()
{
    m_front.reset();
    m_server.reset();
}

bool TstModbusTlsFront::connectClient(QSslSocket *socket, const QString &name)
{
    QSslConfiguration tls = socket->sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(m_certificates.caFile));
    if (!name.isEmpty()) {
        tls.setLocalCertificate(QSslCertificate::fromPath(m_dir.filePath(name + QStringLiteral(".pem"))).value(0));
        QFile key(m_dir.filePath(name + QStringLiteral(".key")));
        if (!key.open(QIODevice::ReadOnly))
            return false;
        tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    }
    socket->setSslConfiguration(tls);
    // Through the event loop: the front answers the handshake on this thread.
    QSignalSpy encrypted(socket, &QSslSocket::encrypted);
    QSignalSpy gone(socket, &QAbstractSocket::disconnected);
    // An address, not a name: no lookup thread (which ThreadSanitizer cannot follow through Qt).
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port, QStringLiteral("localhost"));
    QElapsedTimer clock;
    clock.start();
    while (encrypted.isEmpty() && gone.isEmpty() && socket->state() != QAbstractSocket::UnconnectedState
           && clock.elapsed() < 10000)
        QTest::qWait(10);
    return !encrypted.isEmpty() && socket->state() == QAbstractSocket::ConnectedState;
}

void TstModbusTlsFront::clients_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("role");
    QTest::newRow("with a role") << "operator" << true << "Operator";
    QTest::newRow("without one") << "plain" << true << "";
    QTest::newRow("another CA's") << "stranger" << false << "";
}

void TstModbusTlsFront::clients()
{
    QFETCH(QString, name);
    QFETCH(bool, served);
    QFETCH(QString, role);
    QSignalSpy refused(m_front.get(), &ModbusTlsFront::clientRefused);
    QSslSocket socket;
    const bool encrypted = connectClient(&socket, name);
    if (!served) {
        // Refused during the handshake, or cut off right after it.
        if (encrypted)
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(refused.count() >= 1);
        return;
    }
    QVERIFY2(encrypted, qPrintable(socket.errorString()));
    socket.write(readFrame());
    QTRY_VERIFY(socket.bytesAvailable() >= 11);
    QCOMPARE(socket.readAll().toHex(), QByteArray("0007000000050103020064"));
    std::lock_guard<std::mutex> lock(m_mutex);
    QCOMPARE(m_role, role);
    QCOMPARE(m_subject, QStringLiteral("CN=") + name);
}

void TstModbusTlsFront::noCertificateNoEntry()
{
    QSignalSpy refused(m_front.get(), &ModbusTlsFront::clientRefused);
    QSslSocket socket;
    const bool encrypted = connectClient(&socket, QString());
    if (encrypted) {
        socket.write(readFrame());
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(socket.readAll().isEmpty());
    }
    QTRY_VERIFY(refused.count() >= 1);
}

QTEST_GUILESS_MAIN(TstModbusTlsFront)
#include "tst_ModbusTlsFront.moc"
