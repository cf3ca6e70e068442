#include "nut/NutServer.h"

#include "nut/NutAuthGuard.h"
#include "nut/NutConnection.h"
#include "nut/NutListener.h"
#include "nut/NutSession.h"

#include <QTcpServer>
#include <QTcpSocket>

NutServer::NutServer(NutDataSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_authGuard(new NutAuthGuard(&m_users, this))
{
    connect(m_authGuard, &NutAuthGuard::refusalReported, this, &NutServer::loginRefused);
}

NutServer::~NutServer()
{
    close();
}

void NutServer::setUsers(const NutUserList &users)
{
    m_users = users;
    if (isListening())
        m_authGuard->prepare();
}

void NutServer::setTls(const QSslConfiguration &configuration)
{
    m_tls = configuration;
    for (QTcpServer *listener : qAsConst(m_listeners))
        static_cast<NutListener *>(listener)->setTlsCapable(isTlsOffered());
}

bool NutServer::ParseEndpoint(const QString &text, Endpoint *endpoint, QString *error)
{
    return NetEndpoint::Parse(text, DefaultPort, endpoint, error);
}

bool NutServer::listen(const QList<Endpoint> &endpoints, QStringList *errors)
{
    const bool wasListening = isListening();
    for (const Endpoint &endpoint : endpoints) {
        auto *listener = new NutListener(this);
        listener->setTlsCapable(isTlsOffered());
        listener->setMaxPendingConnections(MaxClients);
        if (!listener->listen(endpoint.address, endpoint.port)) {
            *errors << tr("Network UPS Tools server cannot listen on %1: %2")
                           .arg(endpoint.toString(),
                                listener->errorString());
            delete listener;
            continue;
        }
        connect(listener, &QTcpServer::newConnection, this, [this, listener] { acceptConnections(listener); });
        m_listeners << listener;
    }
    if (isListening() != wasListening) {
        // Only a server that listens needs the decoy of its credential checks.
        m_authGuard->prepare();
        emit listeningChanged(isListening());
    }
    return isListening();
}

void NutServer::close()
{
    const bool wasListening = isListening();
    qDeleteAll(m_listeners);
    m_listeners.clear();
    const QList<NutConnection *> connections = m_connections;
    m_connections.clear();
    qDeleteAll(connections);
    if (wasListening) {
        emit listeningChanged(false);
        emit clientCountChanged(0);
    }
}

QStringList NutServer::listenAddresses() const
{
    QStringList addresses;
    for (const QTcpServer *listener : m_listeners) {
        addresses << NetEndpoint::Text(listener->serverAddress(), listener->serverPort());
    }
    return addresses;
}

void NutServer::acceptConnections(QTcpServer *listener)
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        const int fromPeer = int(std::count_if(m_connections.cbegin(), m_connections.cend(), [&](const NutConnection *c) {
            return c->peerAddress() == peer && holdsPlace(c);
        }));
        if ((m_connections.size() >= MaxClients && !makeRoom()) || fromPeer >= MaxClientsPerAddress) {
            // Refused before anything is read: a flood of connections costs nothing more.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new NutConnection(socket, this);
        connect(connection, &NutConnection::closed, this, &NutServer::forget);
        m_connections << connection;
        emit clientCountChanged(m_connections.size());
    }
}

bool NutServer::holdsPlace(const NutConnection *connection) const
{
    return !connection->session()->loggedInUps().isEmpty() || connection->age() < m_newConnectionTime;
}

bool NutServer::makeRoom()
{
    NutConnection *idlest = nullptr;
    for (NutConnection *connection : qAsConst(m_connections)) {
        if (holdsPlace(connection) || connection->isClosing())
            continue;
        if (!idlest || connection->idleTime() > idlest->idleTime())
            idlest = connection;
    }
    if (!idlest)
        return false;
    // Gone from the count at once; the socket itself closes as it would after its idle time.
    m_connections.removeOne(idlest);
    idlest->close();
    return true;
}

void NutServer::forget(NutConnection *connection)
{
    if (!m_connections.removeOne(connection))
        return;
    connection->deleteLater();
    emit clientCountChanged(m_connections.size());
}

int NutServer::loginCount(const QString &ups) const
{
    return loginAddresses(ups).size();
}

QStringList NutServer::loginAddresses(const QString &ups) const
{
    QStringList addresses;
    for (const NutConnection *connection : m_connections) {
        if (connection->session()->loggedInUps() == ups)
            addresses << connection->peerAddress();
    }
    return addresses;
}

void NutServer::tellCommand(const QString &report, bool failed)
{
    emit commandReported(report, failed);
}

void NutServer::setForcedShutdown(const QString &ups)
{
    if (m_forcedShutdown.contains(ups))
        return;
    m_forcedShutdown.insert(ups);
    emit forcedShutdownSet(ups);
}
