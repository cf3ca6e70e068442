#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"
#include "util/PollListeners.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A Modbus TCP server for register reads (functions 3 and 4), framed and answered by libmodbus, on a thread of
// its own so that no client can hold up the program. What a request answers comes from the source. Register
// writes (functions 6 and 16) reach the source only from connections that came through a TLS front (adopt());
// on plain ones they, like every other function, are refused with exception 1 (illegal function).
//
// Bounded: clients in all and per peer address (more are closed at once), requests per second per client (more
// are answered with exception 6, busy), a frame must arrive whole within FrameTimeout, and a client silent for
// idleTimeout() is closed.
class MIRROXCORE_EXPORT ModbusTcpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        int unit = 0;
        int function = 0;
        int first = 0;
        int count = 0;
        // "address:port" of the client.
        QString peer;
        // For a client that came through TLS: the role its certificate gives and its subject; empty otherwise.
        QString role;
        QString subject;
        // A write's values, count of them.
        QVector<quint16> values;
        // Names the request to complete() when its answer is deferred.
        quint64 id = 0;
    };
    struct Answer
    {
        // A Modbus exception code, or 0 with the registers asked for (none for a write).
        int exception = 0;
        QVector<quint16> registers;
        // Answered later through complete(); the client's next request waits for it.
        bool deferred = false;
    };
    // Called on the server's thread, one request at a time; may wait for what it needs, briefly, or defer.
    using Source = std::function<Answer(const Request &request)>;

    // Modbus exception codes.
    static constexpr int IllegalFunction = 1;
    static constexpr int IllegalDataAddress = 2;
    static constexpr int IllegalDataValue = 3;
    static constexpr int ServerDeviceFailure = 4;
    static constexpr int ServerDeviceBusy = 6;
    static constexpr int GatewayTargetFailed = 0x0B;

    // 502 needs a privilege the service does not have.
    static constexpr quint16 DefaultPort = 1502;
    static constexpr int DefaultMaxClients = 32;
    static constexpr int DefaultMaxClientsPerAddress = 8;
    static constexpr int DefaultIdleTimeout = 60000;
    static constexpr int MaxRequestsPerSecond = 100;
    static constexpr int FrameTimeout = 200;
    // A deferred request not completed by then is answered with exception 0x0B.
    static constexpr int DeferredLimit = 30000;

    explicit ModbusTcpServer(const Source &source, QObject *parent = nullptr);
    ~ModbusTcpServer() override;

    static bool ParseEndpoint(const QString &text, NetEndpoint *endpoint, QString *error)
    {
        return NetEndpoint::Parse(text, DefaultPort, endpoint, error);
    }

    // Before listen().
    void setMaxClients(int total, int perAddress);
    void setIdleTimeout(int milliseconds) { m_idleTimeout = milliseconds; }
    int idleTimeout() const { return m_idleTimeout; }

    // Listens on every endpoint it can; errors gets a sentence for each one that failed. True when at least one
    // listens.
    bool listen(const QList<NetEndpoint> &endpoints, QStringList *errors);
    bool isListening() const { return m_thread.joinable(); }
    // "address:port" of each endpoint listened on, a port given as 0 shown as chosen.
    QStringList listenAddresses() const { return m_listeners.addresses(); }
    // Closes every connection and stops listening; within FrameTimeout and the request being answered.
    void close();

    // Serves a connection made elsewhere (a TLS front's plaintext end), owning fd from now on; closed at once when
    // the server is not listening or full.
    void adopt(int fd, const QString &peer, const QString &role, const QString &subject);

    // The answer of a request the source deferred, from any thread; one that is no longer waited for is dropped.
    void complete(quint64 id, const Answer &answer);

    int clientCount() const { return m_clients.load(); }
    quint64 requestsAnswered() const { return m_answered.load(); }

private:
    struct Client;
    void run();
    // Answers one frame of the client; false when it is to be closed.
    bool serve(void *context, Client &client);
    // Sends the answer to the client's request; false when the client is to be closed.
    bool reply(void *context, const Request &request, const unsigned char *query, int length, const Answer &answer);

    Source m_source;
    int m_maxClients = DefaultMaxClients;
    int m_maxPerAddress = DefaultMaxClientsPerAddress;
    int m_idleTimeout = DefaultIdleTimeout;
    PollListeners m_listeners;
    struct Adopted
    {
        int fd;
        QString peer;
        QString role;
        QString subject;
    };
    std::mutex m_adoptedMutex;
    std::vector<Adopted> m_adopted;
    std::vector<std::pair<quint64, Answer>> m_completed;
    quint64 m_lastId = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_clients{0};
    std::atomic<quint64> m_answered{0};
};
