#pragma once

#include "modbus/BusTiming.h"

#include <QObject>
#include <QString>

class ConnectionHub;
class QTimer;
class TimeManager;

// One bus, from opening its port to closing it: polling starts once the port is open and stops when it is
// closed; a port lost meanwhile is retried by the connection module while polling goes on. It also tells when the
// port is open but no listed unit answers (a wrong port, a cut line). The desktop's connection panel and the
// headless monitor both drive the bus through it.
class BusSession : public QObject
{
    Q_OBJECT

public:
    enum class State { Closed, Opening, Open, Lost, Closing };

    static constexpr int DefaultPollingInterval = 5000;
    // Polling intervals without any answer, after pings that went unanswered, before the bus counts as silent.
    static constexpr int SilentTicks = 3;

    BusSession(ConnectionHub *hub, TimeManager *timeManager, QObject *parent = nullptr);

    // Applies from the next opening on.
    void setPollingInterval(int msec) { m_pollingInterval = msec; }
    int pollingInterval() const { return m_pollingInterval; }
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open || m_state == State::Lost; }
    QString portName() const { return m_portName; }
    // Open, and no listed unit has answered for SilentTicks polling intervals.
    bool isSilent() const { return m_silent; }
    // Lost ports had back since the program started.
    quint64 reconnectCount() const { return m_reconnects; }
    int baudRate() const { return m_baudRate; }
    // Applies from the next opening on.
    void setTiming(const BusTiming &timing) { m_timing = timing; }
    BusTiming timing() const { return m_timing; }

    // Ignored unless the session is closed.
    void open(const QString &portName, int baudRate);
    // Ignored unless the session is open.
    void close();

public slots:
    // A ping of the polling ended, answered or not.
    void onPingEnded(int address, bool answered);

signals:
    void opened();
    void openFailed(int code, const QString &message);
    void closed();
    // The port stays open as far as the module knows: polling goes on.
    void closeFailed(int code, const QString &message);
    void lost();
    void restored();
    // The port is open but no listed unit answers; and the first answer after that.
    void unitsFellSilent();
    void unitsAnswered();

private:
    ConnectionHub *m_hub;
    TimeManager *m_timeManager;
    QString m_portName;
    int m_baudRate = 9600;
    BusTiming m_timing;
    int m_pollingInterval = DefaultPollingInterval;
    State m_state = State::Closed;
    QTimer *m_silenceTimer;
    bool m_unansweredPing = false;
    bool m_silent = false;
    quint64 m_reconnects = 0;

    void watchForSilence();
    void stopWatchingForSilence();
};
