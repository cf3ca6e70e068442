#pragma once

#include "MirroxCoreGlobal.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QVariantMap>

class ConnectionModuleBase;
class Token;
class TokenPool;

// The one way to devices: keeps the connection modules by type, opens and closes through the current one,
// routes tokens to it and passes its connection signals on. It does not own the modules.
class MIRROXCORE_EXPORT ConnectionHub : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionHub(QObject *parent = nullptr);

    void registerConnectionModule(int type, ConnectionModuleBase *module);
    void executeToken(Token *token);
    void executeTokenPool(TokenPool *pool);

    ConnectionModuleBase *currentModule() const { return m_current; }
    // Pools and single tokens handed over whose exchanges have not all ended yet.
    int pendingExchanges() const { return m_pending; }

signals:
    void executeStarted();
    void executeFinished();
    // The first exchange began while none was under way (true), or the last one under way ended (false).
    void exchangesPending(bool pending);
    void connectionOpened(QVariantMap *attributes);
    void connectionClosed();
    void disconnected();
    void reconnected();

public slots:
    void openConnection(int type, Token *token);
    void closeConnection(Token *token);

private:
    void connectModule(ConnectionModuleBase *module);
    void disconnectModule();
    void exchangeBegun();
    void exchangeEnded();

    QMap<int, ConnectionModuleBase *> m_modules;
    ConnectionModuleBase *m_current = nullptr;
    QList<QMetaObject::Connection> m_moduleConnections;
    int m_pending = 0;
};
