#pragma once

#include <QTcpServer>

// A listener whose connections are QSslSockets, plain until the server starts TLS on one of them (STARTTLS).
class NutListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};
