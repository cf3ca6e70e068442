/*
 * Holds what is shown of one unit and the parameters that carry its registers. The constructor
 * creates the parameters once, and parameters() finds them by key. applyStatus() takes over each
 * new status, and disconnect() drops the unit to no connection. Both emit dataChanged() only for
 * what changed: Address stands for the lamp, State for the text.
 */
#include "devices/Device.h"

#include "devices/UnitStatus.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "records/MirroxEnums.h"

#include <utility>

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
    // disconnect() leaves m_outputOff as it was, so the flag counts only while the unit is online.
    return m_online && m_outputOff;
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
    // The loops here walk the key numbers from end to end, so a key added inside a range gets a
    // parameter too, with the default type its position gives it.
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
}

void Device::addParameter(unsigned long key, const QVariant &defaultValue, bool measurement)
{
    ParameterTypes flags = ParameterType::SupressErrorMessage;
    // Measurements and states fall back to their defaults when a read fails; settings keep the last value.
    if (measurement)
        flags |= ParameterType::ResetOnError;
    auto *parameter = new MappedParameter(address(), key, defaultValue, flags);
    m_parameterMap.insert(key, parameter);
    // Failed reads of these two are not passed on at all, whatever their flags say.
    if (key == Keys::Ping || key == Keys::ControllerState)
        return;
    connect(parameter, &MappedParameter::errorOccurred, this, [this, parameter](int code, const QString &message) {
        // The flag is asked at each failure, not once at connecting, so errors are passed on as
        // soon as it is cleared on the parameter.
        if (!parameter->supressErrorMessage())
            emit errorOccurred(code, message);
    });
}

// A key may expand into several, and those without a parameter are left out. The result can
// therefore be longer or shorter than the request and must not be matched to it by position.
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

// The alarm words stay as last known. A second call changes nothing and emits nothing.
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

void Device::applyStatus(const UnitStatus &status)
{
    // Online is what every service calls fresh: a state from a reading of the last few ticks.
    const bool online = status.link == UnitStatus::Link::Answering && status.controllerState.has_value();
    // The state may be dereferenced because online includes has_value(). Only its low byte is
    // kept: 0x0105 becomes 0x05.
    const quint8 state = online ? quint8(*status.controllerState & 0xFF) : NoConnection;
    const bool outputOff = online && !status.outputOn;
    quint64 upsAlarm = m_upsAlarm;
    quint16 monitorAlarm = m_monitorAlarm;
    // Without both words read the alarms stay as last known; the gray lamp says nothing of them.
    if (status.alarmsKnown) {
        upsAlarm = status.alarmWord(UnitAlarm::Source::Ups);
        monitorAlarm = quint16(status.alarmWord(UnitAlarm::Source::Monitor));
    }
    // The lamp is compared as a pair of online and warning. A unit going offline changes it, while
    // an output switched off under a standing alarm leaves it at (true, true) and emits nothing.
    const auto lamp = [this] { return std::make_pair(m_online, m_online && (hasAlarm() || m_outputOff)); };
    const auto lampBefore = lamp();
    const QString textBefore = text(DeviceField::State);
    m_online = online;
    m_status = state;
    m_outputOff = outputOff;
    m_upsAlarm = upsAlarm;
    m_monitorAlarm = monitorAlarm;
    const bool lampChanged = lamp() != lampBefore;
    const bool textChanged = text(DeviceField::State) != textBefore;
    // The signals wait until all five fields are set, so a slot that reads the device back sees
    // the new status as a whole.
    if (lampChanged)
        emit dataChanged(DeviceField::Address);
    if (textChanged)
        emit dataChanged(DeviceField::State);
}
