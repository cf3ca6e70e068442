#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

class ConnectionHub;
class DeviceModel;
class SlotManager;
class TimeManager;
class MappedParameter;
class TokenPool;

// Presence polling of the listed devices, without any widget: on every tick of the polling timer it pings
// each device, and reads the states and measurements of every device that answers.
//
// A device with a ping or a reading under way is not pinged again until it has ended, so that silent devices
// cannot pile up requests in the transport. An exchange that has not ended after pendingLimit() is given up,
// so that no device can stop being polled for good.
//
// A round is a tick's units polled to their end. On a bus too slow for its units, statesFirst puts every unit's
// states and alarms before any measurements: a unit that answered reads them in place of its ping, and the
// measurements wait in a line of their own, at most MeasurementsQueued of them in the transport, so that the
// next tick's states never wait behind a round's measurements.
//
// A unit that did not answer is asked after the units that did have been read, one such unit at a time, so that
// its reply wait never holds up theirs; after BackoffAfter unanswered polls it is asked less and less often, at
// most every backoffCeiling() (BackoffDelay), and so found again within a ceiling of answering.
class DevicePoller : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultPendingLimit = 120000;
    static constexpr int MeasurementsQueued = 2;
    static constexpr int BackoffAfter = 3;
    static constexpr int DefaultBackoffCeiling = 60000;
    static constexpr int MinBackoffCeiling = 1000;
    static constexpr int MaxBackoffCeiling = 3600000;

    // How long after its last unanswered poll a unit that missed polls in a row is asked again: at once for the
    // first BackoffAfter - 1 misses, then two ticks, four, eight..., never more than ceiling.
    static qint64 BackoffDelay(int missed, int tickMs, int ceilingMs);

    DevicePoller(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
                 QObject *parent = nullptr);

    int pendingLimit() const { return m_pendingLimit; }
    void setPendingLimit(int milliseconds) { m_pendingLimit = milliseconds; }
    // Devices with a ping or a reading under way.
    int pendingCount() const { return m_pending.size(); }
    void setBackoffCeiling(int milliseconds) { m_backoffCeiling = milliseconds; }
    int backoffCeiling() const { return m_backoffCeiling; }
    // The clock the back-off is timed by, in milliseconds; a monotonic one unless set (tests).
    void setClock(const std::function<qint64()> &clock) { m_clock = clock; }
    // Polls in a row the unit has not answered.
    int missedPolls(int address) const { return m_missed.value(address); }
    void setStatesFirst(bool first);
    bool statesFirst() const { return m_statesFirst; }

signals:
    // A ping of the polling ticks ended: the device answered or not.
    void pingEnded(int address, bool answered);
    // A ping of the polling ticks went unanswered, for reason (an ExchangeFailure reason); told before pingEnded().
    void pingFailed(int address, int reason);
    // The reading of a unit that answered its ping ended: every value it brought has been handed on.
    void readingEnded(int address);
    // An exchange with the device had not ended after pendingLimit(); the device is polled afresh.
    void exchangeGivenUp(int address);
    // Every unit of a round has been polled to its end, msec after its tick (not told for a round in which a unit
    // that was answering did not answer).
    void roundEnded(int units, qint64 msec);
    // A tick came while its round's units were still being polled, msec after the round's tick.
    void roundOverran(int units, qint64 msec);

private:
    enum class Exchange { Pinging, Reading };
    struct Pending
    {
        Exchange kind;
        quint64 serial;
        QElapsedTimer since;
    };

    void pingAll();
    void sendPing(MappedParameter *ping, TokenPool *pool, bool silent);
    void notePing(int address, bool answered);
    // A unit of this tick that answered before is done with: once they all are, the silent ones are asked.
    void tickUnitDone(int address);
    void askSilentUnit();
    void readStatesAndValues(int address);
    // The states and alarms of a unit that answered, in place of its ping.
    void readStatesAsPing(int address);
    void queueMeasurements(int address);
    void sendMeasurements();
    // The unit is done with for the round it was polled in.
    void leaveRound(int address);
    void forgetRound();
    // Records an exchange with the device as under way; false while another one is and has not been given up.
    bool beginExchange(int address, Exchange kind, quint64 *serial);
    void endExchange(int address, quint64 serial);

    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    QHash<int, Pending> m_pending;
    quint64 m_lastSerial = 0;
    int m_pendingLimit = DefaultPendingLimit;
    bool m_statesFirst = false;
    // Units that answered their last poll.
    QSet<int> m_present;
    QList<int> m_measurementLine;
    QSet<int> m_measuring;
    int m_measurementsSent = 0;
    // Counted up when the connection closes: what ends later belonged to the closed one.
    quint64 m_connection = 0;
    QSet<int> m_roundLeft;
    int m_roundUnits = 0;
    // A unit of the round did not answer: its wait is not the bus's, and the round is not judged.
    bool m_roundFailed = false;
    QElapsedTimer m_roundClock;
    int m_backoffCeiling = DefaultBackoffCeiling;
    QElapsedTimer m_monotonic;
    std::function<qint64()> m_clock;
    std::function<int()> m_tickInterval;
    QHash<int, int> m_missed;
    // When each unit that missed polls is due again, on m_clock.
    QHash<int, qint64> m_dueAt;
    QSet<int> m_tickWaiting;
    QList<int> m_silentDue;
    bool m_silentAsked = false;
};
