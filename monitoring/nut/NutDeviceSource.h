#pragma once

#include "nut/NutDataSource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVariant>

class AlertPolicy;
class ConnectionHub;
class DeviceModel;
class SlotManager;
class TimeManager;

// The listed devices as Network UPS Tools units "ups<address>", with the standard variables made from the
// latest readings of the polling. A reading older than three polling ticks is not served: the unit is stale
// until it answers again. Instant commands become the Control page's commands.
class NutDeviceSource : public QObject, public NutDataSource
{
    Q_OBJECT

public:
    static constexpr int FreshTicks = 3;
    // Battery test length when the client names none, in seconds (the unit takes 1 to 100).
    static constexpr int DefaultTestSeconds = 10;

    NutDeviceSource(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                    TimeManager *timeManager, const AlertPolicy *alertPolicy, QObject *parent = nullptr);

    static QString UpsName(int address);
    // The address of a unit name, or 0.
    static int AddressOf(const QString &ups);

    QStringList upsNames() const override;
    QString description(const QString &ups) const override;
    Availability availability(const QString &ups) const override;
    QVector<Variable> variables(const QString &ups) const override;
    QString variableDescription(const QString &variable) const override;
    QStringList instantCommands(const QString &ups) const override;
    QString commandDescription(const QString &command) const override;
    void runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                           const CommandDone &done) override;

    // The status flags for a controller state, status word and alarms, as upsmon reads them.
    static QString StatusFlags(uint controllerState, quint64 upsState, bool alarm, bool lowBattery);

private:
    struct Reading
    {
        QVariant value;
        qint64 at = 0;
    };

    void store(int address, unsigned long key, const QVariant &value);
    void drop(int address, unsigned long key);
    // The value if it was read within the freshness window.
    QVariant fresh(int address, unsigned long key) const;
    qint64 freshnessWindow() const;

    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    TimeManager *m_timeManager;
    const AlertPolicy *m_alertPolicy;
    QElapsedTimer m_clock;
    QHash<int, QHash<unsigned long, Reading>> m_readings;
    bool m_connected = false;
};
