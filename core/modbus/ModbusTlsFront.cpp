#include "modbus/ModbusTlsFront.h"

#include "modbus/ModbusTcpServer.h"

#include <QLocalSocket>
#include <QPointer>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// An ASN.1 UTF8String (tag 12) of short or long form length.
QString utf8String(const QByteArray &der)
{
    if (der.size() < 2 || quint8(der.at(0)) != 12)
        return {};
    int length = quint8(der.at(1));
    int at = 2;
    if (length & 0x80) {
        const int bytes = length & 0x7F;
        if (bytes < 1 || bytes > 2 || der.size() < 2 + bytes)
            return {};
        length = 0;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | quint8(der.at(2 + i));
        at = 2 + bytes;
    }
    if (der.size() < at + length)
        return {};
    return QString::fromUtf8(der.mid(at, length));
}

// A listener that hands over the descriptors of its connections, for TLS sockets of their own.
class Listener : public QTcpServer
{
public:
    Listener(const std::function<void(qintptr)> &accepted, QObject *parent)
        : QTcpServer(parent)
        , m_accepted(accepted)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accepted(descriptor); }

private:
    std::function<void(qintptr)> m_accepted;
};

} // namespace

ModbusTlsFront::ModbusTlsFront(ModbusTcpServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
}

ModbusTlsFront::~ModbusTlsFront()
{
    close();
}

QString ModbusTlsFront::RoleOf(const QSslCertificate &certificate)
{
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        if (extension.oid() != QLatin1String(RoleOid))
            continue;
        // Qt hands an extension it does not know as its DER bytes.
        const QVariant value = extension.value();
        return value.type() == QVariant::ByteArray ? utf8String(value.toByteArray()).trimmed()
                                                   : value.toString().trimmed();
    }
    return {};
}

bool ModbusTlsFront::listen(const QList<NetEndpoint> &endpoints, QStringList *errors)
{
    for (const NetEndpoint &endpoint : endpoints) {
        auto *listener = new Listener([this](qintptr descriptor) { accept(descriptor); }, this);
        if (!listener->listen(endpoint.address, endpoint.port)) {
            errors->append(tr("Modbus TCP server: cannot listen on %1 with TLS: %2")
                               .arg(endpoint.toString(), listener->errorString()));
            delete listener;
            continue;
        }
        m_listeners << listener;
    }
    return isListening();
}

QStringList ModbusTlsFront::listenAddresses() const
{
    QStringList addresses;
    for (const QTcpServer *listener : m_listeners)
        addresses << NetEndpoint::Text(listener->serverAddress(), listener->serverPort());
    return addresses;
}

void ModbusTlsFront::close()
{
    qDeleteAll(m_listeners);
    m_listeners.clear();
}

void ModbusTlsFront::accept(qintptr descriptor)
{
    if (m_connections >= MaxConnections) {
        ::close(int(descriptor));
        return;
    }
    auto *tls = new QSslSocket(this);
    if (!tls->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete tls;
        return;
    }
    const QString peer = NetEndpoint::Text(tls->peerAddress(), tls->peerPort());
    ++m_connections;
    QSslConfiguration configuration = m_configuration;
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    tls->setSslConfiguration(configuration);
    tls->setReadBufferSize(MaxBuffered);
    auto *handshake = new QTimer(tls);
    handshake->setSingleShot(true);
    connect(handshake, &QTimer::timeout, tls, [this, tls, peer] {
        emit clientRefused(peer, tr("no TLS handshake within %1 s").arg(HandshakeTimeout / 1000));
        tls->abort();
    });
    connect(tls, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), tls,
            [this, tls, peer](const QList<QSslError> &errors) {
                emit clientRefused(peer, errors.isEmpty() ? tr("TLS refused") : errors.first().errorString());
                tls->abort();
            });
    connect(tls, &QAbstractSocket::disconnected, this, [this, tls] {
        --m_connections;
        tls->deleteLater();
    });
    connect(tls, &QSslSocket::encrypted, tls, [this, tls, peer, handshake] {
        handshake->stop();
        const QSslCertificate certificate = tls->peerCertificate();
        int pair[2];
        if (certificate.isNull() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            emit clientRefused(peer, tr("no client certificate"));
            tls->abort();
            return;
        }
        auto *inner = new QLocalSocket(tls);
        inner->setSocketDescriptor(pair[0]);
        m_server->adopt(pair[1], peer, RoleOf(certificate), SubjectOf(certificate));
        // Bytes each way, each side read only while the other has room.
        const auto toInner = [tls, inner] {
            if (inner->bytesToWrite() < MaxBuffered)
                inner->write(tls->readAll());
        };
        const auto toTls = [tls, inner] {
            if (tls->bytesToWrite() < MaxBuffered)
                tls->write(inner->readAll());
        };
        connect(tls, &QSslSocket::readyRead, inner, toInner);
        connect(inner, &QLocalSocket::bytesWritten, tls, toInner);
        connect(inner, &QLocalSocket::readyRead, tls, toTls);
        connect(tls, &QSslSocket::encryptedBytesWritten, inner, toTls);
        connect(inner, &QLocalSocket::disconnected, tls, [tls] { tls->disconnectFromHost(); });
        toInner();
    });
    handshake->start(HandshakeTimeout);
    tls->startServerEncryption();
}

QString ModbusTlsFront::SubjectOf(const QSslCertificate &certificate)
{
    QStringList parts;
    for (const QByteArray &attribute : certificate.subjectInfoAttributes()) {
        for (const QString &value : certificate.subjectInfo(attribute))
            parts << QString::fromLatin1(attribute) + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral(", "));
}
