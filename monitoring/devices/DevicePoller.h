#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class ConnectionHub;
class DeviceModel;
class SlotManager;
class TimeManager;

// Presence polling of the listed devices, without any widget: on every tick of the polling timer it pings
// each device, and reads the states and measurements of every device that answers.
//
// A device with a ping or a reading under way is not pinged again until it has ended, so that silent devices
// cannot pile up requests in the transport. An exchange that has not ended after pendingLimit() is given up,
// so that no device can stop being polled for good.
class DevicePoller : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultPendingLimit = 120000;

    DevicePoller(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
                 QObject *parent = nullptr);

    int pendingLimit() const { return m_pendingLimit; }
    void setPendingLimit(int milliseconds) { m_pendingLimit = milliseconds; }
    // Devices with a ping or a reading under way.
    int pendingCount() const { return m_pending.size(); }

signals:
    // A ping of the polling ticks ended: the device answered or not.
    void pingEnded(int address, bool answered);
    // A ping of the polling ticks went unanswered, for reason (an ExchangeFailure reason); told before pingEnded().
    void pingFailed(int address, int reason);
    // The reading of a unit that answered its ping ended: every value it brought has been handed on.
    void readingEnded(int address);
    // An exchange with the device had not ended after pendingLimit(); the device is polled afresh.
    void exchangeGivenUp(int address);

private:
    enum class Exchange { Pinging, Reading };
    struct Pending
    {
        Exchange kind;
        quint64 serial;
        QElapsedTimer since;
    };

    void pingAll();
    void readStatesAndValues(int address);
    // Records an exchange with the device as under way; false while another one is and has not been given up.
    bool beginExchange(int address, Exchange kind, quint64 *serial);
    void endExchange(int address, quint64 serial);

    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    QHash<int, Pending> m_pending;
    quint64 m_lastSerial = 0;
    int m_pendingLimit = DefaultPendingLimit;
};
