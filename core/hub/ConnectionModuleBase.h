#pragma once

#include "MirroxCoreGlobal.h"

#include <QThread>
#include <QVariantMap>

class Token;

// A way of reaching devices. Each module owns a thread; what runs in it is the concrete module's business.
class MIRROXCORE_EXPORT ConnectionModuleBase : public QThread
{
    Q_OBJECT

public:
    explicit ConnectionModuleBase(QObject *parent = nullptr);

    bool isConnected() const { return m_connected; }

public slots:
    virtual void executeToken(Token *token) = 0;
    virtual void openConnection(Token *token) = 0;
    virtual void closeConnection(Token *token) = 0;

signals:
    void connectionOpened(QVariantMap *attributes);
    void connectionClosed();
    void disconnected();
    void reconnected();

protected:
    bool m_connected = false;
};
