#include "devices/LatestReadings.h"

#include "devices/AlertPolicy.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/MirroxEnums.h"

LatestReadings::LatestReadings(ConnectionHub *hub, SlotManager *slotManager, TimeManager *timeManager,
                               const AlertPolicy *alertPolicy, QObject *parent)
    : QObject(parent)
    , m_timeManager(timeManager)
    , m_alertPolicy(alertPolicy)
{
    m_clock.start();
    QVector<unsigned long> keys = {Keys::ControllerState, Keys::UpsState, Keys::UpsAlarm, Keys::MonitorAlarm};
    for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
        keys << key;
    for (unsigned long key : keys) {
        slotManager->registerSetterSlot(
            key, RegisterType::AnyDevice, [this, key](int address, const QVariant &value) { store(address, key, value); },
            [this, key](int address) { drop(address, key); });
    }
    connect(hub, &ConnectionHub::connectionOpened, this, [this] { m_connected = true; });
    connect(hub, &ConnectionHub::connectionClosed, this, [this] { m_connected = false; });
}

void LatestReadings::store(int address, unsigned long key, const QVariant &value)
{
    m_readings[address][key] = {value, m_clock.elapsed()};
}

void LatestReadings::drop(int address, unsigned long key)
{
    auto found = m_readings.find(address);
    if (found != m_readings.end())
        found->remove(key);
}

qint64 LatestReadings::freshnessWindow() const
{
    const int interval = m_timeManager->interval();
    return qint64(FreshTicks) * (interval > 0 ? interval : 1000);
}

QVariant LatestReadings::fresh(int address, unsigned long key) const
{
    const auto unit = m_readings.constFind(address);
    if (unit == m_readings.constEnd())
        return QVariant();
    const auto reading = unit->constFind(key);
    if (reading == unit->constEnd() || m_clock.elapsed() - reading->at > freshnessWindow())
        return QVariant();
    return reading->value;
}

QStringList LatestReadings::activeAlarms(int address) const
{
    return MirroxEnums::activeAlarmIdentifiers(fresh(address, Keys::UpsAlarm).toULongLong(),
                                               quint16(fresh(address, Keys::MonitorAlarm).toUInt()));
}

bool LatestReadings::isLowBattery(int address) const
{
    return (fresh(address, Keys::ChargeLevel).isValid() || fresh(address, Keys::BackupTime).isValid())
           && m_alertPolicy->isLowBattery(address);
}

QStringList LatestReadings::statusFlags(int address) const
{
    const QVariant state = fresh(address, Keys::ControllerState);
    if (!state.isValid())
        return {};
    return StatusFlags(state.toUInt(), fresh(address, Keys::UpsState).toULongLong(), !activeAlarms(address).isEmpty(),
                       isLowBattery(address));
}

QStringList LatestReadings::AllStatusFlags()
{
    return {QStringLiteral("OL"),     QStringLiteral("OB"),  QStringLiteral("LB"),  QStringLiteral("CHRG"),
            QStringLiteral("DISCHRG"), QStringLiteral("BYPASS"), QStringLiteral("OFF"), QStringLiteral("CAL"),
            QStringLiteral("ALARM")};
}

QStringList LatestReadings::StatusFlags(uint controllerState, quint64 upsState, bool alarm, bool lowBattery)
{
    const uint state = controllerState & 0xFF;
    QStringList flags;
    using namespace ControllerStates;
    const bool onBattery = state == AccMode;
    const bool off = state == NoOutput || state == EmergencyPowerOff;
    flags << (onBattery ? QStringLiteral("OB") : QStringLiteral("OL"));
    if (onBattery)
        flags << QStringLiteral("DISCHRG");
    else if (upsState & BitMask(UpsStatusBits::BatteryCharge))
        flags << QStringLiteral("CHRG");
    if (lowBattery)
        flags << QStringLiteral("LB");
    if (!off && (state == Bypass || state == ServiceBypass || (upsState & BitMask(UpsStatusBits::UpsSupplyPowerBypass))))
        flags << QStringLiteral("BYPASS");
    if (off)
        flags << QStringLiteral("OFF");
    if (state == AccTest)
        flags << QStringLiteral("CAL");
    if (alarm)
        flags << QStringLiteral("ALARM");
    return flags;
}
