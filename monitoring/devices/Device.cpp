#include "devices/Device.h"

#include "devices/UnitStatus.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "records/LogUtils.h"
#include "records/MirroxEnums.h"

Device::Device(int address, const QString &name, QObject *parent)
    : DeviceBase(address, parent)
    , m_name(name)
{
    initParameters();
}

bool Device::isOnBattery() const
{
    return UnitStatus::IsOnBattery(m_status);
}

bool Device::isOutputOff() const
{
    // Offline devices hold NoConnection.
    return m_status != NoConnection && !UnitStatus::IsOutputOn(m_status);
}

QString Device::text(DeviceField field) const
{
    switch (field) {
    case DeviceField::Address:
        return QString::number(address());
    case DeviceField::Name:
        return m_name;
    case DeviceField::State:
        // The text names what the lamp beside it shows.
        if (m_online && hasAlarm())
            return tr("%1, alarm").arg(MirroxEnums::stateName(m_status));
        return MirroxEnums::stateName(m_status);
    }
    return tr("Unknown");
}

QString Device::accessibleText() const
{
    QString state = text(DeviceField::State);
    // "Battery mode" reads as part of the sentence; "UPS ..." keeps its capitals.
    if (state.size() > 1 && state.at(1).isLower())
        state[0] = state.at(0).toLower();
    return tr("Unit %1 %2: %3").arg(address()).arg(m_name, state);
}

void Device::initParameters()
{
    addParameter(Keys::Ping, int(0), true);
    for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key) {
        const bool integer = (key >= Keys::OutLoadA && key <= Keys::OutLoadC) || key >= Keys::ChargeLevel;
        addParameter(key, integer ? QVariant(int(0)) : QVariant(0.0), true);
    }
    addParameter(Keys::ControllerState, uint(0), true);
    addParameter(Keys::UpsState, qulonglong(0), true);
    addParameter(Keys::UpsAlarm, qulonglong(0), true);
    addParameter(Keys::MonitorState, uint(0), true);
    addParameter(Keys::MonitorAlarm, uint(0), true);
    for (unsigned long key = Keys::SystemVoltage; key <= Keys::MaxChargeCurrent; ++key) {
        const bool scaled = key == Keys::OutputVoltageDrift || (key >= Keys::BoostChargeVoltage && key <= Keys::DeepDischargeVoltage);
        addParameter(key, scaled ? QVariant(0.0) : QVariant(int(0)), false);
    }
    for (unsigned long key = Keys::WorkingMode; key <= Keys::UserSettings; ++key)
        addParameter(key, int(0), false);
    for (unsigned long key = Keys::RemoteControl; key <= Keys::RectifierTimeLimit; ++key)
        addParameter(key, int(0), false);

    MappedParameter *ping = m_parameterMap.value(Keys::Ping);
    connect(ping, &MappedParameter::valueReceived, this, &Device::setOnline);
    connect(ping, &MappedParameter::errorOccurred, this, &Device::disconnect);

    MappedParameter *state = m_parameterMap.value(Keys::ControllerState);
    connect(state, &MappedParameter::valueReceived, this, [this, state] {
        setOnline();
        const auto status = quint8(state->value().toInt() & 0xFF);
        if (status != m_status) {
            const bool wasOff = isOutputOff();
            m_status = status;
            emit dataChanged(DeviceField::State);
            // The lamp beside the address shows an output gone off.
            if (isOutputOff() != wasOff)
                emit dataChanged(DeviceField::Address);
        }
    });
    connect(state, &MappedParameter::errorOccurred, this, &Device::disconnect);

    MappedParameter *upsAlarm = m_parameterMap.value(Keys::UpsAlarm);
    connect(upsAlarm, &MappedParameter::valueReceived, this,
            [this, upsAlarm] { setUpsAlarm(upsAlarm->value().toULongLong() & LogUtils::UpsAlarmMask); });
    MappedParameter *monitorAlarm = m_parameterMap.value(Keys::MonitorAlarm);
    connect(monitorAlarm, &MappedParameter::valueReceived, this,
            [this, monitorAlarm] { setMonitorAlarm(quint16(monitorAlarm->value().toUInt() & LogUtils::MonitorAlarmMask)); });
}

void Device::addParameter(unsigned long key, const QVariant &defaultValue, bool measurement)
{
    ParameterTypes flags = ParameterType::SupressErrorMessage;
    // Measurements and states fall back to their defaults when a read fails; settings keep the last value.
    if (measurement)
        flags |= ParameterType::ResetOnError;
    auto *parameter = new MappedParameter(address(), key, defaultValue, flags);
    m_parameterMap.insert(key, parameter);
    if (key == Keys::Ping || key == Keys::ControllerState)
        return;
    connect(parameter, &MappedParameter::errorOccurred, this, [this, parameter](int code, const QString &message) {
        if (!parameter->supressErrorMessage())
            emit errorOccurred(code, message);
    });
}

QVector<MappedParameter *> Device::parameters(const QVector<unsigned long> &keys)
{
    QVector<MappedParameter *> found;
    for (unsigned long key : keys) {
        for (int expanded : KeyUtils::expandKey(key)) {
            if (MappedParameter *parameter = m_parameterMap.value(expanded, nullptr))
                found.append(parameter);
        }
    }
    return found;
}

void Device::disconnect()
{
    if (m_online) {
        m_online = false;
        emit dataChanged(DeviceField::Address);
    }
    if (m_status != NoConnection) {
        m_status = NoConnection;
        emit dataChanged(DeviceField::State);
    }
}

void Device::setOnline()
{
    if (!m_online) {
        m_online = true;
        emit dataChanged(DeviceField::Address);
        if (hasAlarm())
            emit dataChanged(DeviceField::State);
    }
}

void Device::setUpsAlarm(quint64 alarm)
{
    if (alarm == m_upsAlarm)
        return;
    const bool had = hasAlarm();
    m_upsAlarm = alarm;
    if (hasAlarm() != had) {
        emit dataChanged(DeviceField::Address);
        emit dataChanged(DeviceField::State);
    }
}

void Device::setMonitorAlarm(quint16 alarm)
{
    if (alarm == m_monitorAlarm)
        return;
    const bool had = hasAlarm();
    m_monitorAlarm = alarm;
    if (hasAlarm() != had) {
        emit dataChanged(DeviceField::Address);
        emit dataChanged(DeviceField::State);
    }
}
