#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QSerialPort;
class Token;

// Owns the serial port and does all blocking I/O, one exchange at a time, in the Modbus module's thread.
// The main thread hands it commands (open, close) and requests through two queues under one mutex;
// every token taken is finished here, so its callbacks run later in the main thread. The mutex is never
// held across serial I/O, so queuing never waits for the port.
//
// A port that fails (the adapter unplugged, the device node gone) is closed, what is queued is failed,
// portLost() is emitted, and the same port is opened again every ReopenInterval until it opens
// (portRestored()) or a close command ends the attempts.
class ModbusWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReplyWait = 500;
    static constexpr int ReopenInterval = 2000;

    ModbusWorker();

    void enqueueCommand(Token *token);
    void enqueueRequest(Token *token);
    void stop();
    // Read without the lock by the module before it accepts a request.
    bool isPortOpen() const { return m_portOpen; }

    // The worker loop; returns after stop().
    void work();

    // The longest an exchange may last once its frame is written: the reply wait, the wire time of the
    // longest reply and a margin for the system's own delays.
    static int ExchangeLimit(int baudRate);
    // Silence that ends a frame on the line: three and a half characters, at least 2 ms.
    static int FrameGap(int baudRate);

signals:
    // Emitted in the worker's thread.
    void portLost(const QString &reason);
    void portRestored();

private:
    enum class Next { Stop, Command, Request, Reopen };
    enum class Collected { Reply, Nothing, Overdue };

    Next takeNext(Token **token);
    void runCommand(Token *command);
    void processRequest();
    void handleReply(const QByteArray &request, const QByteArray &reply);
    void openPort(Token *token);
    void closePort(Token *token);
    bool openDevice(const QString &name, int baudRate);
    void reopenLostPort();
    bool checkPort();
    void clearQueue();
    QByteArray collectReply(const QByteArray &request, Collected *collected);
    void drainLine();
    void finishCurrent(const QString &error);

    QSerialPort *m_openPort = nullptr;
    QSerialPort *m_port = nullptr;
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
    QString m_portName;
    int m_baudRate = 9600;
    // Bytes of another exchange may still be on their way: the line is drained before the next write.
    bool m_lineDirty = false;
};
