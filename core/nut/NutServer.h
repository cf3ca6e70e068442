#pragma once

#include "MirroxCoreGlobal.h"
#include "nut/NutUserList.h"
#include "util/NetEndpoint.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSet>
#include <QStringList>

class NutAuthGuard;
class NutConnection;
class NutDataSource;
class QTcpServer;

// A Network UPS Tools data server: serves the units of a data source to upsc, upsmon and the other clients of
// the protocol over TCP. It runs in the thread's event loop; every client costs a bounded amount of memory and
// none can hold up the others or the polling.
class MIRROXCORE_EXPORT NutServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 3493;
    static constexpr int MaxClients = 128;
    static constexpr int MaxClientsPerAddress = 16;
    static constexpr int MaxLineLength = 512;
    // Answers waiting for a client that does not read; beyond this it is disconnected.
    static constexpr int MaxUnsentBytes = 64 * 1024;
    // A client that sends no request for this long is closed: upsmon asks every POLLFREQ (5 s by default) and
    // Home Assistant every 60 s, both far below it.
    static constexpr int DefaultIdleTimeoutMs = 300000;
    static constexpr int MinIdleTimeoutMs = 10000;
    static constexpr int MaxIdleTimeoutMs = 3600000;
    // A line must be complete this long after its first byte: a client trickling a byte now and then holds no
    // place.
    static constexpr int LineTimeoutMs = 10000;
    // A connection counts against its address's cap while it is this young or logged in; an idle one that
    // has not logged in makes room for a client that talks.
    static constexpr int NewConnectionMs = 10000;

    using Endpoint = NetEndpoint;

    explicit NutServer(NutDataSource *source, QObject *parent = nullptr);
    ~NutServer() override;

    // "address:port", "[v6 address]:port", or an address alone for the usual port; false with a reason.
    static bool ParseEndpoint(const QString &text, Endpoint *endpoint, QString *error);

    void setUsers(const NutUserList &users);
    const NutUserList &users() const { return m_users; }
    void setVersionText(const QString &text) { m_versionText = text; }
    // Offers STARTTLS with this configuration (see NutTls::Load); a null configuration offers none.
    void setTls(const QSslConfiguration &configuration);
    bool isTlsOffered() const { return !m_tls.isNull(); }
    QSslConfiguration tls() const { return m_tls; }
    // Credentials are refused on a connection that has not started TLS.
    void setTlsRequired(bool required) { m_tlsRequired = required; }
    bool isTlsRequired() const { return m_tlsRequired; }
    QString versionText() const { return m_versionText; }
    void setIdleTimeout(int milliseconds) { m_idleTimeout = milliseconds; }
    int idleTimeout() const { return m_idleTimeout; }
    void setLineTimeout(int milliseconds) { m_lineTimeout = milliseconds; }
    int lineTimeout() const { return m_lineTimeout; }
    void setNewConnectionTime(int milliseconds) { m_newConnectionTime = milliseconds; }

    // Listens on every endpoint it can; errors gets a sentence for each one that failed. True when at
    // least one listens.
    bool listen(const QList<Endpoint> &endpoints, QStringList *errors);
    void close();
    bool isListening() const { return !m_listeners.isEmpty(); }
    // The endpoints listened on, as "address:port" (a port given as 0 shows the one chosen).
    QStringList listenAddresses() const;
    int clientCount() const { return m_connections.size(); }

    // Shared state of the sessions.
    NutDataSource *source() const { return m_source; }
    // What is served from the next request on; the server does not own it.
    void setSource(NutDataSource *source) { m_source = source; }
    NutAuthGuard *authGuard() const { return m_authGuard; }
    int loginCount(const QString &ups) const;
    QStringList loginAddresses(const QString &ups) const;
    void setForcedShutdown(const QString &ups);
    bool isForcedShutdown(const QString &ups) const { return m_forcedShutdown.contains(ups); }
    // A command run for a client (an instant command, FSD): told to the operator.
    void tellCommand(const QString &report, bool failed);

signals:
    void listeningChanged(bool listening);
    void clientCountChanged(int count);
    // A primary set FSD on the unit (once per unit and run).
    void forcedShutdownSet(const QString &ups);
    // A client made the server act on a unit; failed when the unit did not carry it out.
    void commandReported(const QString &report, bool failed);
    // A login refused or an address locked out, at most once a minute for each address.
    void loginRefused(const QString &report);

private:
    void acceptConnections(QTcpServer *listener);
    // Whether a connection holds a place against its address's cap.
    bool holdsPlace(const NutConnection *connection) const;
    // Closes the connection idle longest that has not logged in and is no longer new; false when none.
    bool makeRoom();
    void forget(NutConnection *connection);

    NutDataSource *m_source;
    NutUserList m_users;
    NutAuthGuard *m_authGuard;
    QString m_versionText;
    QSslConfiguration m_tls;
    bool m_tlsRequired = false;
    int m_idleTimeout = DefaultIdleTimeoutMs;
    int m_lineTimeout = LineTimeoutMs;
    int m_newConnectionTime = NewConnectionMs;
    QList<QTcpServer *> m_listeners;
    QList<NutConnection *> m_connections;
    QSet<QString> m_forcedShutdown;
};
