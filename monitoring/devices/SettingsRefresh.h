#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

class CommandRunner;
class ConnectionHub;
class DeviceModel;
class UnitStatus;
class UnitStatusBoard;

// Reads each answering unit's settings now and then, for the services that tell its configuration (UPS-MIB's
// nominal voltage and frequency): once when it is first heard, again every interval(), and after a settings
// command to it. One settings block read a unit each time, in the bus's queue behind the polling.
class SettingsRefresh : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultInterval = 10 * 60 * 1000;
    static constexpr int RetryAfter = 60 * 1000;

    SettingsRefresh(ConnectionHub *hub, DeviceModel *devices, UnitStatusBoard *statuses, QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    int interval() const { return m_interval; }
    void followCommands(const CommandRunner *commands);
    quint64 readsStarted() const { return m_started; }

signals:
    void readEnded(int address, bool read);

private:
    void onStatus(int address, const UnitStatus &status);
    void read(int address);

    ConnectionHub *m_hub;
    DeviceModel *m_devices;
    int m_interval = DefaultInterval;
    // When each unit's settings were last asked for (ms since epoch), and those under way.
    QHash<int, qint64> m_askedAt;
    QSet<int> m_underWay;
    quint64 m_started = 0;
};
