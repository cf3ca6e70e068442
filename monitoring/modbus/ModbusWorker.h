#pragma once

#include "modbus/BusAddress.h"
#include "modbus/BusTiming.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslConfiguration>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class ExchangeTimes;
class ModbusReplyCollector;
class QIODevice;
class QSerialPort;
class QTcpSocket;
class Token;

// Owns the bus's port (a serial port, or a TCP connection to a gateway) and does all blocking I/O, one exchange
// at a time, in the Modbus module's thread. The main thread hands it commands (open, close) and requests through
// two queues under one mutex; every token taken is finished here, so its callbacks run later in the main thread.
// The mutex is never held across I/O, so queuing never waits for the port.
//
// A port that fails (the adapter unplugged, the device node gone, the connection dropped) is closed, what is
// queued is failed, portLost() is emitted, and the same port is opened again every ReopenInterval until it opens
// (portRestored()) or a close command ends the attempts.
//
// A network connection on which nothing at all has been heard for SilenceLimit() is lost too: a gateway that
// keeps the connection open but stopped answering is only cured by a new connection. After such a loss the
// connection is restored once a unit answers on a new one, so that a bus whose units are all off reconnects
// quietly and is told lost and restored once.
class ModbusWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReplyWait = BusTiming::SerialReplyWait;
    static constexpr int ReopenInterval = 2000;
    // A gateway that neither accepts nor refuses is given up after this long.
    static constexpr int ConnectTimeout = 5000;

    // Each exchange's time goes into times, when given; a lost port is tried again every *reopenInterval ms
    // when given (its owner may change it at any time), else every ReopenInterval.
    explicit ModbusWorker(ExchangeTimes *times = nullptr, const std::atomic<int> *reopenInterval = nullptr);

    void enqueueCommand(Token *token);
    void enqueueRequest(Token *token);
    void stop();
    // What a modbus-tls:// port is opened with: the client's certificate, key and the authorities its server's
    // certificate must come from; or why there is none (told when such a port is opened). From any thread.
    void setTlsClient(const QSslConfiguration &configuration, const QString &problem);
    // Read without the lock by the module before it accepts a request.
    bool isPortOpen() const { return m_portOpen; }

    // The worker loop; returns after stop().
    void work();

    // The longest an exchange may last once its frame is written: the reply wait, the wire time of the
    // longest reply and a margin for the system's own delays.
    static int ExchangeLimit(int baudRate, int replyWait = ReplyWait);
    // Silence that ends a frame on the line: three and a half characters, at least 2 ms.
    static int FrameGap(int baudRate);
    // The least silence between two RTU frames, in nanoseconds.
    static qint64 InterFrameSilence(int baudRate);
    // How long a network connection may hear nothing before it is given up: one exchange more than a
    // single silent unit takes with all its tries, so that one dead unit among answering ones never counts.
    static int SilenceLimit(int replyWait, int retries);

signals:
    // Emitted in the worker's thread.
    void portLost(const QString &reason);
    void portRestored();

private:
    enum class Next { Stop, Command, Request, Reopen };
    // Garbled: bytes that form no frame; Invalid: a whole frame that is wrong; Other: a whole frame of another
    // exchange.
    enum class Collected { Reply, Nothing, Overdue, Garbled, Invalid, Other };

    Next takeNext(Token **token);
    void runCommand(Token *command);
    void processRequest();
    // One write and its reply; false when it failed in a way worth another try (a read's time-out or bad frame).
    bool exchange(const QByteArray &unit, bool lastTry);
    void openPort(Token *token);
    void closePort(Token *token);
    bool openDevice(const BusAddress &address, int baudRate, QString *error);
    // The socket for the next connection: TLS or not; the one there is kept when it is of that kind.
    void replaceSocket(bool tls);
    void closeDevice();
    void reopenLostPort();
    bool checkPort();
    // Gives up a network connection that has heard nothing for too long; true when it did.
    bool dropIfSilent();
    void loseConnection(const QString &reason);
    // Bytes came from the line: whoever sent them, the connection is alive.
    void heard();
    void clearQueue();
    // The next whole frame of the reply, in serial-line form; frames answering another request are for the
    // caller to drop, after which it calls again with the same collector.
    QByteArray collectRtu(ModbusReplyCollector &collector, const QDeadlineTimer &deadline,
                          Collected *collected);
    QByteArray collectMbap(const QDeadlineTimer &deadline, Collected *collected, QString *error);
    // Waits for more bytes, at most the reply wait and never past the deadline.
    bool waitForBytes(const QDeadlineTimer &deadline);
    void discardInput();
    void drainLine();
    // Waits out the quiet time before a request; rtuFrames: the line carries RTU frames (serial, RTU over TCP).
    void keepRequestGap(bool rtuFrames);
    // reason is an ExchangeFailure code.
    void finishCurrent(const QString &error, int reason);
    static void Fail(Token *token, const QString &error, int reason);

    int reopenInterval() const { return m_reopenInterval ? m_reopenInterval->load() : ReopenInterval; }

    ExchangeTimes *m_times;
    const std::atomic<int> *m_reopenInterval;
    QSerialPort *m_serial = nullptr;
    // A QSslSocket while a modbus-tls:// port is open.
    QTcpSocket *m_socket = nullptr;
    // Under m_mutex. Made only when given: an empty QSslConfiguration already starts the TLS library, whose
    // state for this thread would outlive it.
    std::unique_ptr<QSslConfiguration> m_tlsClient;
    QString m_tlsProblem;
    // The open one of the two; null while the port is closed.
    QIODevice *m_device = nullptr;
    QList<Token *> m_requests;
    QList<Token *> m_commands;
    Token *m_current = nullptr;
    // Standard primitives rather than Qt's, so that ThreadSanitizer sees the hand-over between the threads.
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
    std::atomic<bool> m_portOpen{false};
    // Set while a lost port is being opened again; only a close command clears it.
    std::atomic<bool> m_lost{false};
    QDeadlineTimer m_reopenAt;
    BusAddress m_address;
    int m_baudRate = 9600;
    BusTiming m_timing;
    int m_replyWait = ReplyWait;
    quint16 m_transaction = 0;
    // Since the end of the last exchange, for the gap between requests.
    QElapsedTimer m_sinceExchange;
    // Bytes that formed no frame may still be on their way: the line is drained before the next write.
    bool m_lineDirty = false;
    // Since the first exchange that has heard nothing yet; invalid while the last one heard something.
    QElapsedTimer m_silentSince;
    // The loss was told and its restoration not yet.
    bool m_toldLost = false;
    // The last loss was for silence: restored only by an answer.
    bool m_silenced = false;
};
