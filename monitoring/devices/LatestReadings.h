#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

class AlertPolicy;
class ConnectionHub;
class SlotManager;
class TimeManager;

// The latest measurements and states the polling read from each unit, for the services that serve them to
// other programs (Network UPS Tools, metrics). A reading older than FreshTicks polling ticks is not given: the
// unit is stale until it answers again. A failed read drops the unit's reading at once.
class LatestReadings : public QObject
{
    Q_OBJECT

public:
    static constexpr int FreshTicks = 3;

    LatestReadings(ConnectionHub *hub, SlotManager *slotManager, TimeManager *timeManager,
                   const AlertPolicy *alertPolicy, QObject *parent = nullptr);

    // The bus's port is open.
    bool isConnected() const { return m_connected; }
    // The value if it was read within the freshness window; invalid otherwise.
    QVariant fresh(int address, unsigned long key) const;
    qint64 freshnessWindow() const;

    // The unit's status as Network UPS Tools flags, from fresh readings; empty while its state is not fresh.
    QStringList statusFlags(int address) const;
    // The identifiers of the unit's active alarms, from fresh alarm words (none while they are not fresh).
    QStringList activeAlarms(int address) const;
    // Told only while a reading it rests on (charge or back-up time) is fresh, never from an older one alone.
    bool isLowBattery(int address) const;

    // The flags for a controller state, status word and alarms, as upsmon reads them.
    static QStringList StatusFlags(uint controllerState, quint64 upsState, bool alarm, bool lowBattery);
    // Every flag StatusFlags() may give.
    static QStringList AllStatusFlags();

private:
    struct Reading
    {
        QVariant value;
        qint64 at = 0;
    };

    void store(int address, unsigned long key, const QVariant &value);
    void drop(int address, unsigned long key);

    TimeManager *m_timeManager;
    const AlertPolicy *m_alertPolicy;
    QElapsedTimer m_clock;
    QHash<int, QHash<unsigned long, Reading>> m_readings;
    bool m_connected = false;
};
