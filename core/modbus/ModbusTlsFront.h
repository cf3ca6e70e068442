#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

class ModbusTcpServer;
class QSslCertificate;
class QTcpServer;

// MODBUS/TCP Security in front of a Modbus TCP server: TLS 1.2 or later, a client certificate signed by one of the
// configured authorities required, the client's role read from its certificate's role extension. Each client's
// plaintext reaches the server through a socket pair, with the role and the certificate's subject.
class MIRROXCORE_EXPORT ModbusTlsFront : public QObject
{
    Q_OBJECT

public:
    // The standard's port; it needs a privilege the hardened service has not, hence the default of the settings.
    static constexpr quint16 StandardPort = 802;
    static constexpr quint16 DefaultPort = 1802;
    // MODBUS/TCP Security's role extension, an ASN.1 UTF8String.
    static constexpr const char *RoleOid = "1.3.6.1.4.1.50316.802.1";
    static constexpr int HandshakeTimeout = 5000;
    static constexpr int MaxConnections = 32;
    // Bytes held for a side that does not read before the other is no longer read.
    static constexpr int MaxBuffered = 64 * 1024;

    explicit ModbusTlsFront(ModbusTcpServer *server, QObject *parent = nullptr);
    ~ModbusTlsFront() override;

    static bool ParseEndpoint(const QString &text, NetEndpoint *endpoint, QString *error)
    {
        return NetEndpoint::Parse(text, DefaultPort, endpoint, error);
    }
    // The role a certificate gives, empty when it has none.
    static QString RoleOf(const QSslCertificate &certificate);
    // The certificate's subject as it names the client in records: "CN=bms, O=Site".
    static QString SubjectOf(const QSslCertificate &certificate);

    // The server's certificate and key, and the authorities whose clients are let in.
    void setConfiguration(const QSslConfiguration &configuration) { m_configuration = configuration; }
    bool listen(const QList<NetEndpoint> &endpoints, QStringList *errors);
    bool isListening() const { return !m_listeners.isEmpty(); }
    QStringList listenAddresses() const;
    void close();

signals:
    // A client whose handshake failed, or whose certificate was not let in.
    void clientRefused(const QString &peer, const QString &reason);

private:
    void accept(qintptr descriptor);

    ModbusTcpServer *m_server;
    QSslConfiguration m_configuration;
    QList<QTcpServer *> m_listeners;
    int m_connections = 0;
};
