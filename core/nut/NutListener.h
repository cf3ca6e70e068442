#pragma once

#include <QTcpServer>

// A listener whose connections are QSslSockets, plain until the server starts TLS on one of them (STARTTLS),
// while TLS is offered; plain sockets otherwise, which cost less to make when clients come by the hundred.
class NutListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

    void setTlsCapable(bool capable) { m_tlsCapable = capable; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_tlsCapable = false;
};
