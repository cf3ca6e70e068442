#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class QSerialPort;
class Token;

// Owns the serial port and does all blocking I/O, one exchange at a time, in the Modbus module's thread.
// The main thread hands it commands (open, close) and requests through two queues under one mutex;
// every token taken is finished here, so its callbacks run later in the main thread.
class ModbusWorker : public QObject
{
    Q_OBJECT

public:
    ModbusWorker();

    void enqueueCommand(Token *token);
    void enqueueRequest(Token *token);
    void stop();
    // Read without the lock by the module before it accepts a request.
    bool isPortOpen() const { return m_portOpen; }

    // The worker loop; returns after stop().
    void work();

private:
    void takeNext();
    void processRequest();
    void handleReply(const QByteArray &request, const QByteArray &reply);
    void openPort(Token *token);
    void closePort(Token *token);
    void clearQueue();
    QByteArray collectReply(const QByteArray &request);
    void finishCurrent(const QString &error);

    QSerialPort *m_openPort = nullptr;
    QSerialPort *m_port = nullptr;
    QList<Token *> m_requests;
    QList<Token *> m_commands;
    Token *m_current = nullptr;
    QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_stop = false;
    std::atomic<bool> m_portOpen{false};
    int m_baudRate = 9600;
    const int m_longestReply = 268;
    const int m_replyWait = 500;
};
