#pragma once

#include "devices/DeviceField.h"
#include "devices/DeviceIdentity.h"
#include "modbus/RegisterBits.h"
#include "params/DeviceBase.h"

class UnitStatus;

#include <QString>

// One UPS on the bus with all its parameters and a status summary: online, controller state, alarms. The
// summary is the unit's one status as the status board made it (applyStatus), never worked out again here.
class Device : public DeviceBase
{
    Q_OBJECT

public:
    static constexpr quint8 NoConnection = ControllerStates::NoConnection;

    // A unit's name wherever it is served or told: "ups3", or on a bus of a site "b1-ups3".
    static QString UnitName(int address, const QString &bus = QString())
    {
        return UnitNamePrefix(bus) + QStringLiteral("ups%1").arg(address);
    }
    // What a bus's units' names begin with: "b1-", or nothing for the one bus of a service.
    static QString UnitNamePrefix(const QString &bus) { return bus.isEmpty() ? QString() : bus + QLatin1Char('-'); }

    Device(int address, const QString &name, QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    DeviceIdentity identity() const { return m_identity; }
    void setIdentity(const DeviceIdentity &identity) { m_identity = identity; }
    quint8 status() const { return m_status; }
    bool isOnline() const { return m_online; }
    bool isOnBattery() const;
    // A unit that answers with its output off is not in order, alarm or not.
    bool isOutputOff() const;
    bool hasAlarm() const { return m_upsAlarm != 0 || m_monitorAlarm != 0; }
    QString text(DeviceField field) const;
    // The device and what its lamp and state say, in one line for a screen reader: "Unit 3 Reserve: battery
    // mode, alarm".
    QString accessibleText() const;

    void initParameters() override;
    QVector<MappedParameter *> parameters(const QVector<unsigned long> &keys) override;

signals:
    void dataChanged(DeviceField field);
    void errorOccurred(int code, const QString &message);

public slots:
    void disconnect();
    // The unit's status changed: answering with a state, or not; its alarms; its output.
    void applyStatus(const UnitStatus &status);

private:
    void addParameter(unsigned long key, const QVariant &defaultValue, bool measurement);

    QString m_name;
    DeviceIdentity m_identity;
    quint8 m_status = NoConnection;
    bool m_online = false;
    quint64 m_upsAlarm = 0;
    quint16 m_monitorAlarm = 0;
    bool m_outputOff = false;
};
