#include "nut/NutListener.h"

#include <QSslSocket>

void NutListener::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = m_tlsCapable ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
