#include "nut/NutDeviceSource.h"

#include "async/Token.h"
#include "devices/AlertPolicy.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/MirroxEnums.h"

#include <algorithm>

namespace {

const QString TestStart = QStringLiteral("test.battery.start");
const QString TestStop = QStringLiteral("test.battery.stop");
const QString LoadOff = QStringLiteral("load.off");
const QString LoadOn = QStringLiteral("load.on");

QString tenths(const QVariant &value)
{
    return QString::number(value.toDouble(), 'f', 1);
}

} // namespace

NutDeviceSource::NutDeviceSource(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                                 TimeManager *timeManager, const AlertPolicy *alertPolicy, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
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
    const auto connected = [this] { m_connected = true; };
    const auto closed = [this] { m_connected = false; };
    connect(hub, &ConnectionHub::connectionOpened, this, connected);
    connect(hub, &ConnectionHub::connectionClosed, this, closed);
}

QString NutDeviceSource::UpsName(int address)
{
    return QStringLiteral("ups%1").arg(address);
}

int NutDeviceSource::AddressOf(const QString &ups)
{
    if (!ups.startsWith(QLatin1String("ups")))
        return 0;
    bool ok = false;
    const int address = ups.mid(3).toInt(&ok);
    // Only the name as UpsName writes it: no sign, no leading zero.
    return ok && UpsName(address) == ups ? address : 0;
}

void NutDeviceSource::store(int address, unsigned long key, const QVariant &value)
{
    m_readings[address][key] = {value, m_clock.elapsed()};
}

void NutDeviceSource::drop(int address, unsigned long key)
{
    auto found = m_readings.find(address);
    if (found != m_readings.end())
        found->remove(key);
}

qint64 NutDeviceSource::freshnessWindow() const
{
    const int interval = m_timeManager->interval();
    return qint64(FreshTicks) * (interval > 0 ? interval : 1000);
}

QVariant NutDeviceSource::fresh(int address, unsigned long key) const
{
    const auto unit = m_readings.constFind(address);
    if (unit == m_readings.constEnd())
        return QVariant();
    const auto reading = unit->constFind(key);
    if (reading == unit->constEnd() || m_clock.elapsed() - reading->at > freshnessWindow())
        return QVariant();
    return reading->value;
}

QStringList NutDeviceSource::upsNames() const
{
    QVector<int> addresses;
    for (int column = 0; column < m_deviceModel->columnCount(); ++column) {
        if (const Device *device = m_deviceModel->device(column))
            addresses << device->address();
    }
    std::sort(addresses.begin(), addresses.end());
    QStringList names;
    for (int address : addresses)
        names << UpsName(address);
    return names;
}

QString NutDeviceSource::description(const QString &ups) const
{
    const Device *device = m_deviceModel->deviceByAddress(AddressOf(ups));
    return device ? device->name() : QString();
}

NutDataSource::Availability NutDeviceSource::availability(const QString &ups) const
{
    if (!m_connected)
        return Availability::NotConnected;
    return fresh(AddressOf(ups), Keys::ControllerState).isValid() ? Availability::Fresh : Availability::Stale;
}

QString NutDeviceSource::StatusFlags(uint controllerState, quint64 upsState, bool alarm, bool lowBattery)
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
    return flags.join(QLatin1Char(' '));
}

QVector<NutDataSource::Variable> NutDeviceSource::variables(const QString &ups) const
{
    const int address = AddressOf(ups);
    QVector<Variable> variables;
    const auto add = [&variables](const char *name, const QString &value, bool isNumber = true) {
        variables.append({QString::fromLatin1(name), value, isNumber});
    };
    const auto number = [this, address](unsigned long key) { return fresh(address, key); };

    add("device.type", QStringLiteral("ups"), false);
    add("driver.name", QStringLiteral("vantrel"), false);
    const QVariant state = number(Keys::ControllerState);
    const QVariant upsAlarm = number(Keys::UpsAlarm);
    const QVariant monitorAlarm = number(Keys::MonitorAlarm);
    const QString alarms = MirroxEnums::activeAlarmIdentifiers(upsAlarm.toULongLong(), quint16(monitorAlarm.toUInt()))
                               .join(QLatin1Char(' '));
    const QVariant charge = number(Keys::ChargeLevel);
    const QVariant backupTime = number(Keys::BackupTime);
    // Low battery is told only while a reading it rests on is fresh, never from an older one alone.
    const bool lowBattery = (charge.isValid() || backupTime.isValid()) && m_alertPolicy->isLowBattery(address);
    if (state.isValid()) {
        add("ups.status",
            StatusFlags(state.toUInt(), number(Keys::UpsState).toULongLong(), !alarms.isEmpty(), lowBattery),
            false);
    }
    if (!alarms.isEmpty())
        add("ups.alarm", alarms, false);

    const QVariant loads[] = {number(Keys::OutLoadA), number(Keys::OutLoadB), number(Keys::OutLoadC)};
    if (loads[0].isValid() && loads[1].isValid() && loads[2].isValid())
        add("ups.load", QString::number(std::max({loads[0].toInt(), loads[1].toInt(), loads[2].toInt()})));
    if (charge.isValid())
        add("battery.charge", QString::number(charge.toInt()));
    if (backupTime.isValid())
        add("battery.runtime", QString::number(backupTime.toInt() * 60));
    const QVariant positive = number(Keys::PositiveVoltage);
    const QVariant negative = number(Keys::NegativeVoltage);
    if (positive.isValid() && negative.isValid())
        add("battery.voltage", QString::number(positive.toDouble() + negative.toDouble(), 'f', 1));

    add("input.phases", QStringLiteral("3"));
    const char *const inputs[] = {"input.L1-N.voltage", "input.L2-N.voltage", "input.L3-N.voltage"};
    const char *const outputs[] = {"output.L1-N.voltage", "output.L2-N.voltage", "output.L3-N.voltage"};
    const char *const powers[] = {"output.L1.power.percent", "output.L2.power.percent", "output.L3.power.percent"};
    for (int phase = 0; phase < 3; ++phase) {
        const QVariant value = number(Keys::InVoltageA + phase);
        if (value.isValid())
            add(inputs[phase], tenths(value));
    }
    add("output.phases", QStringLiteral("3"));
    for (int phase = 0; phase < 3; ++phase) {
        const QVariant value = number(Keys::OutVoltageA + phase);
        if (value.isValid())
            add(outputs[phase], tenths(value));
    }
    const QVariant frequency = number(Keys::OutFrequency);
    if (frequency.isValid())
        add("output.frequency", tenths(frequency));
    for (int phase = 0; phase < 3; ++phase) {
        if (loads[phase].isValid())
            add(powers[phase], QString::number(loads[phase].toInt()));
    }
    return variables;
}

QString NutDeviceSource::variableDescription(const QString &variable) const
{
    static const QHash<QString, QString> descriptions = {
        {QStringLiteral("device.type"), QStringLiteral("Device type")},
        {QStringLiteral("driver.name"), QStringLiteral("Driver name")},
        {QStringLiteral("ups.status"), QStringLiteral("UPS status")},
        {QStringLiteral("ups.alarm"), QStringLiteral("UPS alarms")},
        {QStringLiteral("ups.load"), QStringLiteral("Load on UPS (percent of full)")},
        {QStringLiteral("battery.charge"), QStringLiteral("Battery charge (percent of full)")},
        {QStringLiteral("battery.runtime"), QStringLiteral("Battery runtime (seconds)")},
        {QStringLiteral("battery.voltage"), QStringLiteral("Battery voltage (V)")},
        {QStringLiteral("input.phases"), QStringLiteral("Input phases")},
        {QStringLiteral("output.phases"), QStringLiteral("Output phases")},
        {QStringLiteral("output.frequency"), QStringLiteral("Output frequency (Hz)")},
    };
    if (variable.endsWith(QLatin1String("-N.voltage")))
        return QStringLiteral("Phase to neutral voltage (V)");
    if (variable.endsWith(QLatin1String(".power.percent")))
        return QStringLiteral("Phase load (percent of full)");
    return descriptions.value(variable);
}

QStringList NutDeviceSource::instantCommands(const QString &ups) const
{
    Q_UNUSED(ups)
    return {LoadOff, LoadOn, TestStart, TestStop};
}

QString NutDeviceSource::commandDescription(const QString &command) const
{
    static const QHash<QString, QString> descriptions = {
        {TestStart, QStringLiteral("Start a battery test (optional length in seconds, 1 to 100)")},
        {TestStop, QStringLiteral("Stop a battery test")},
        {LoadOff, QStringLiteral("Turn off the inverter")},
        {LoadOn, QStringLiteral("Turn on the inverter")},
    };
    return descriptions.value(command);
}

void NutDeviceSource::runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                                        const CommandDone &done)
{
    const int address = AddressOf(ups);
    unsigned long key = 0;
    int value = 0;
    if (command == TestStart) {
        key = Keys::StartAccTest;
        value = DefaultTestSeconds;
        if (!parameter.isEmpty()) {
            bool ok = false;
            value = parameter.toInt(&ok);
            if (!ok || value < 1 || value > 100) {
                done(CommandResult::InvalidArgument, tr("the test length is 1 to 100 seconds"));
                return;
            }
        }
    } else if (!parameter.isEmpty()) {
        done(CommandResult::InvalidArgument, tr("%1 takes no parameter").arg(command));
        return;
    } else if (command == TestStop) {
        key = Keys::StartAccTest;
    } else if (command == LoadOff) {
        key = Keys::InvertorTurnOff;
    } else if (command == LoadOn) {
        key = Keys::InvertorTurnOn;
    } else {
        done(CommandResult::Failed, tr("unknown command %1").arg(command));
        return;
    }
    Token *token = Token::Simple([done](Token *) { done(CommandResult::Done, QString()); },
                                 [done](Token *, int code, const QString &message) {
                                     Q_UNUSED(code)
                                     done(CommandResult::Failed, message);
                                 });
    CoreContent::SetupToken(token, address, key, Send, value);
    m_hub->executeToken(token);
}
