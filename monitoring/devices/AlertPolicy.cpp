#include "devices/AlertPolicy.h"

#include "devices/Device.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "records/LogUtils.h"
#include "records/MirroxEnums.h"
#include "util/IniSettings.h"

namespace {

const QString Group = QStringLiteral("Alerts");
const QString LowChargeKey = QStringLiteral("LowChargeLevel");
const QString LowBackupTimeKey = QStringLiteral("LowBackupTime");
// The alarm that says the mains is gone: told as such, not as one alarm among others.
constexpr quint64 MainsAlarm = BitMask(UpsAlarmBits::MainsVoltAbnormal);

// Bits of a word set now and not before, one at a time.
template <typename Word>
QVector<Word> newBits(Word before, Word now)
{
    QVector<Word> bits;
    const Word added = Word(now & ~before);
    for (int bit = 0; bit < int(sizeof(Word) * 8); ++bit) {
        const Word flag = Word(Word(1) << bit);
        if (added & flag)
            bits.append(flag);
    }
    return bits;
}

int readThreshold(const IniSettings &settings, const QString &key, int defaultValue, int maximum,
                  QStringList *warnings)
{
    const QVariant stored = settings.getValue(Group, key, defaultValue);
    bool number = false;
    const int value = stored.toString().trimmed().toInt(&number);
    if (number && value >= 0 && value <= maximum)
        return value;
    if (warnings)
        *warnings << AlertPolicy::tr("Alert threshold %1/%2 = \"%3\" in the settings file is out of range; %4 is used")
                         .arg(Group, key, stored.toString())
                         .arg(defaultValue);
    return defaultValue;
}

} // namespace

AlertPolicy::AlertPolicy(const NameOf &nameOf, QObject *parent)
    : QObject(parent)
    , m_nameOf(nameOf)
{
    static const int registered = qRegisterMetaType<Alert>();
    Q_UNUSED(registered)
}

void AlertPolicy::loadThresholds(const IniSettings &settings, QStringList *warnings)
{
    // A back-up time has no upper bound that matters; a day is far beyond any battery.
    setThresholds(readThreshold(settings, LowChargeKey, DefaultLowCharge, 100, warnings),
                  readThreshold(settings, LowBackupTimeKey, DefaultLowBackupTime, 24 * 60, warnings));
}

void AlertPolicy::setThresholds(int lowCharge, int lowBackupTime)
{
    m_lowCharge = lowCharge;
    m_lowBackupTime = lowBackupTime;
}

void AlertPolicy::onValueRead(int address, unsigned long key, const QVariant &value)
{
    DeviceState &device = m_devices[address];
    switch (key) {
    case Keys::ControllerState: {
        const bool onBattery = quint8(value.toUInt() & 0xFF) == ControllerStates::AccMode;
        if (onBattery && !device.onBattery)
            raise(address, QStringLiteral("on-battery"), Alert::Severity::Warning, tr("running on battery"));
        else if (!onBattery && device.onBattery)
            raise(address, QStringLiteral("off-battery"), Alert::Severity::Info, tr("no longer on battery"));
        device.onBattery = onBattery;
        device.stateKnown = true;
        return;
    }
    case Keys::UpsAlarm: {
        const quint64 alarms = value.toULongLong() & LogUtils::UpsAlarmMask;
        const bool mainsLost = alarms & MainsAlarm;
        if (mainsLost && !device.mainsLost)
            raise(address, QStringLiteral("mains-lost"), Alert::Severity::Warning, tr("mains lost"));
        else if (!mainsLost && device.mainsLost)
            raise(address, QStringLiteral("mains-restored"), Alert::Severity::Info, tr("mains back"));
        device.mainsLost = mainsLost;
        for (quint64 flag : newBits<quint64>(device.upsAlarms & ~MainsAlarm, alarms & ~MainsAlarm))
            raise(address, QStringLiteral("ups-alarm"), Alert::Severity::Critical,
                  tr("alarm %1").arg(MirroxEnums::upsAlarmName(flag)));
        device.upsAlarms = alarms;
        return;
    }
    case Keys::MonitorAlarm: {
        const auto alarms = quint16(value.toUInt() & LogUtils::MonitorAlarmMask);
        for (quint16 flag : newBits<quint16>(device.monitorAlarms, alarms))
            raise(address, QStringLiteral("monitor-alarm"), Alert::Severity::Warning,
                  tr("monitor alarm %1").arg(MirroxEnums::monitorAlarmName(flag)));
        device.monitorAlarms = alarms;
        return;
    }
    case Keys::ChargeLevel:
        device.charge = value.toInt();
        checkBattery(address, device);
        return;
    case Keys::BackupTime:
        device.backupTime = value.toInt();
        checkBattery(address, device);
        return;
    default:
        return;
    }
}

void AlertPolicy::checkBattery(int address, DeviceState &device)
{
    const bool chargeLow = device.charge >= 0 && device.charge < m_lowCharge;
    const bool timeLow = device.backupTime >= 0 && device.backupTime < m_lowBackupTime;
    if (!device.lowBattery && (chargeLow || timeLow)) {
        device.lowBattery = true;
        QStringList known;
        if (device.charge >= 0)
            known << tr("charge %1 %").arg(device.charge);
        if (device.backupTime >= 0)
            known << tr("back-up time %1 min").arg(device.backupTime);
        raise(address, QStringLiteral("low-battery"), Alert::Severity::Critical,
              tr("battery low (%1)").arg(known.join(QStringLiteral(", "))));
        return;
    }
    const bool chargeGood = device.charge < 0 || device.charge >= m_lowCharge + ChargeHysteresis;
    const bool timeGood = device.backupTime < 0 || device.backupTime >= m_lowBackupTime + BackupTimeHysteresis;
    if (device.lowBattery && chargeGood && timeGood) {
        device.lowBattery = false;
        raise(address, QStringLiteral("battery-recovered"), Alert::Severity::Info, tr("battery no longer low"));
    }
}

void AlertPolicy::onPingEnded(int address, bool answered)
{
    DeviceState &device = m_devices[address];
    if (answered) {
        device.missedTicks = 0;
        if (device.silent) {
            device.silent = false;
            raise(address, QStringLiteral("answering"), Alert::Severity::Info, tr("answering again"));
        }
        return;
    }
    if (!m_connected)
        return;
    if (++device.missedTicks >= SilentTicks && !device.silent) {
        device.silent = true;
        raise(address, QStringLiteral("no-answer"), Alert::Severity::Critical,
              tr("not answering for %n polling tick(s)", nullptr, device.missedTicks));
    }
}

void AlertPolicy::onConnectionInterrupted()
{
    m_connected = false;
    for (DeviceState &device : m_devices)
        device.missedTicks = 0;
}

void AlertPolicy::onConnectionRestored()
{
    m_connected = true;
}

void AlertPolicy::forget(int address)
{
    m_devices.remove(address);
}

void AlertPolicy::raise(int address, const QString &event, Alert::Severity severity, const QString &what)
{
    Alert alert;
    alert.event = event;
    alert.severity = severity;
    alert.address = address;
    alert.deviceName = m_nameOf ? m_nameOf(address) : QString();
    alert.message = tr("%1 (address %2): %3").arg(alert.deviceName).arg(address).arg(what);
    alert.time = QDateTime::currentDateTime();
    emit alertRaised(alert);
}
