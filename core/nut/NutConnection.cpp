#include "nut/NutConnection.h"

#include "nut/NutServer.h"
#include "nut/NutSession.h"
#include "nut/NutTls.h"

#include <QSslSocket>
#include <QTimer>

NutConnection::NutConnection(QTcpSocket *socket, NutServer *server)
    : QObject(server)
    , m_socket(socket)
    , m_idle(new QTimer(this))
    , m_line(new QTimer(this))
    , m_peerAddress(socket->peerAddress().toString())
{
    m_age.start();
    m_sinceRequest.start();
    m_idle->setSingleShot(true);
    m_line->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // A request still being answered (a command waiting for the unit) is no idleness.
        if (m_session->isBusy()) {
            m_idle->start();
            return;
        }
        drop();
    });
    connect(m_line, &QTimer::timeout, this, &NutConnection::drop);
    m_idle->start(server->idleTimeout());
    m_line->setInterval(server->lineTimeout());
    m_socket->setParent(this);
    // Each answer goes out as written: with Nagle's algorithm a pipelining client's next answers waited for the
    // acknowledgement of the last, which the client delays.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Qt stops reading from the system once this much waits, so a flood stays in the kernel's buffers.
    m_socket->setReadBufferSize(NutServer::MaxLineLength + 2);
    m_session = new NutSession(server, m_peerAddress, this);
    connect(m_session, &NutSession::answered, this, &NutConnection::send);
    connect(m_session, &NutSession::idle, this, &NutConnection::readLines);
    connect(m_session, &NutSession::goodbyeSaid, this, &NutConnection::drop);
    connect(m_session, &NutSession::tlsRequested, this, [this, server] { startTls(server->tls()); });
    connect(m_socket, &QTcpSocket::readyRead, this, &NutConnection::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
}

NutConnection::~NutConnection() = default;

void NutConnection::startTls(const QSslConfiguration &configuration)
{
    auto *socket = qobject_cast<QSslSocket *>(m_socket);
    if (!socket) {
        drop();
        return;
    }
    // Whatever came after STARTTLS in the clear is not taken for a request inside TLS.
    m_pending.clear();
    socket->skip(socket->bytesAvailable());
    connect(socket, &QSslSocket::encrypted, this, [this] {
        m_handshake->stop();
        m_session->setEncrypted();
    });
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, &NutConnection::drop);
    m_handshake = new QTimer(this);
    m_handshake->setSingleShot(true);
    connect(m_handshake, &QTimer::timeout, this, [socket] { socket->abort(); });
    m_handshake->start(NutTls::HandshakeTimeout);
    socket->setSslConfiguration(configuration);
    socket->startServerEncryption();
}

void NutConnection::readLines()
{
    while (!m_closing && !m_session->isBusy()) {
        int end = m_pending.indexOf('\n');
        if (end < 0) {
            if (m_pending.size() > NutServer::MaxLineLength) {
                send("ERR TOO-LONG\n");
                drop();
                return;
            }
            if (m_socket->bytesAvailable() == 0) {
                // Part of a line: the rest must follow within the line time.
                if (!m_pending.isEmpty() && !m_line->isActive())
                    m_line->start();
                return;
            }
            m_pending += m_socket->read(NutServer::MaxLineLength + 2 - m_pending.size());
            continue;
        }
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        m_sinceRequest.restart();
        m_idle->start();
        m_line->stop();
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > NutServer::MaxLineLength) {
            send("ERR TOO-LONG\n");
            drop();
            return;
        }
        m_session->handleLine(line);
    }
}

void NutConnection::send(const QByteArray &lines)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(lines);
    if (m_socket->bytesToWrite() > NutServer::MaxUnsentBytes)
        drop();
}

void NutConnection::close()
{
    drop();
    // The server has already let it go; nobody else deletes it.
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater, Qt::UniqueConnection);
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

void NutConnection::drop()
{
    m_idle->stop();
    m_line->stop();
    if (m_closing)
        return;
    m_closing = true;
    // What is already written still goes out; the rest of the client's input is ignored. A client that does
    // not take it is cut off.
    m_socket->disconnectFromHost();
    if (m_socket->bytesToWrite() > NutServer::MaxUnsentBytes) {
        m_socket->abort();
        return;
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(CloseTimeoutMs, m_socket, &QTcpSocket::abort);
}
