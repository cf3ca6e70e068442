#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class NutServer;
class NutSession;
class QSslConfiguration;
class QTcpSocket;
class QTimer;

// One client of the NUT server: cuts what it sends into lines and hands them to its session one at a time,
// in order, waiting while the session is still answering one. Reads no more than a line's worth ahead, and
// drops a client that sends an overlong line, lets its answers pile up unread, sends nothing for the idle time or
// trickles a line slower than the line time.
class NutConnection : public QObject
{
    Q_OBJECT

public:
    // How long a client being closed may take to read its last answers.
    static constexpr int CloseTimeoutMs = 5000;

    NutConnection(QTcpSocket *socket, NutServer *server);
    ~NutConnection() override;

    QString peerAddress() const { return m_peerAddress; }
    const NutSession *session() const { return m_session; }
    qint64 age() const { return m_age.elapsed(); }
    // Since the last whole request.
    qint64 idleTime() const { return m_sinceRequest.elapsed(); }
    bool isClosing() const { return m_closing; }
    // Closed by the server: it says goodbye as for a client that leaves, and is deleted once the socket is.
    void close();

signals:
    void closed(NutConnection *connection);

private:
    void startTls(const QSslConfiguration &configuration);
    void readLines();
    void send(const QByteArray &lines);
    void drop();

    QTcpSocket *m_socket;
    QTimer *m_handshake = nullptr;
    // Closes a client idle too long, or one whose line does not come whole in time.
    QTimer *m_idle;
    QTimer *m_line;
    QElapsedTimer m_age;
    QElapsedTimer m_sinceRequest;
    NutSession *m_session;
    QString m_peerAddress;
    QByteArray m_pending;
    bool m_closing = false;
};
