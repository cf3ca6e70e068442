#include "devices/AlertPolicy.h"

#include "devices/Device.h"
#include "records/MirroxEnums.h"

#include <algorithm>
#include <cmath>

namespace {

// The alarm that says the mains is gone: told as such, not as one alarm among others.
bool isMainsAlarm(const UnitAlarm &alarm)
{
    return alarm.source == UnitAlarm::Source::Ups && alarm.identifier == QLatin1String("MainsVoltAbnormal");
}

bool hasMainsAlarm(const QVector<UnitAlarm> &alarms)
{
    return std::any_of(alarms.cbegin(), alarms.cend(), isMainsAlarm);
}

} // namespace

AlertPolicy::AlertPolicy(const NameOf &nameOf, QObject *parent)
    : QObject(parent)
    , m_nameOf(nameOf)
{
    static const int registered = qRegisterMetaType<Alert>();
    Q_UNUSED(registered)
}

QString AlertPolicy::silenceText(const QDateTime &since)
{
    // In the operator's time, not in polling ticks.
    if (!since.isValid())
        return tr("not answering");
    const qint64 seconds = qMax<qint64>(1, since.secsTo(QDateTime::currentDateTime()));
    return tr("no answer since %1 (%n s)", nullptr, int(seconds)).arg(since.toString(QStringLiteral("HH:mm:ss")));
}

void AlertPolicy::onStatus(int address, const UnitStatus &status)
{
    DeviceState &device = m_devices[address];
    const bool silent = status.link == UnitStatus::Link::Silent;
    if (silent && !device.silent)
        raise(address, QStringLiteral("no-answer"), Alert::Severity::Critical, silenceText(status.silentSince));
    else if (!silent && device.silent && status.link == UnitStatus::Link::Answering)
        raise(address, QStringLiteral("answering"), Alert::Severity::Info, tr("answering again"));
    if (status.link != UnitStatus::Link::NotConnected)
        device.silent = silent;

    if (status.controllerState) {
        if (status.onBattery && !device.onBattery)
            raise(address, QStringLiteral("on-battery"), Alert::Severity::Warning, tr("running on battery"));
        else if (!status.onBattery && device.onBattery)
            raise(address, QStringLiteral("off-battery"), Alert::Severity::Info, tr("no longer on battery"));
        device.onBattery = status.onBattery;
    }
    if (status.alarmsKnown) {
        const bool mainsLost = hasMainsAlarm(status.alarms);
        const bool mainsWasLost = hasMainsAlarm(device.alarms);
        if (mainsLost && !mainsWasLost)
            raise(address, QStringLiteral("mains-lost"), Alert::Severity::Warning, tr("mains lost"));
        else if (!mainsLost && mainsWasLost)
            raise(address, QStringLiteral("mains-restored"), Alert::Severity::Info, tr("mains back"));
        for (const UnitAlarm &alarm : status.alarms) {
            if (device.alarms.contains(alarm) || isMainsAlarm(alarm))
                continue;
            if (alarm.source == UnitAlarm::Source::Ups)
                raise(address, QStringLiteral("ups-alarm"), Alert::Severity::Critical,
                      tr("alarm %1").arg(MirroxEnums::upsAlarmName(alarm.flag)));
            else
                raise(address, QStringLiteral("monitor-alarm"), Alert::Severity::Warning,
                      tr("monitor alarm %1").arg(MirroxEnums::monitorAlarmName(quint16(alarm.flag))));
        }
        device.alarms = status.alarms;
    }
    // Judged only on a reading that holds what the rule rests on; the charge and back-up time told are of
    // that one reading.
    if (status.batteryKnown()) {
        if (status.lowBattery && !device.lowBattery) {
            QStringList known;
            if (status.chargePercent)
                known << tr("charge %1 %").arg(*status.chargePercent);
            if (status.runtimeSeconds)
                known << tr("back-up time %1 min").arg(*status.runtimeSeconds / 60);
            raise(address, QStringLiteral("low-battery"), Alert::Severity::Critical,
                  tr("battery low (%1)").arg(known.join(QStringLiteral(", "))));
        } else if (!status.lowBattery && device.lowBattery) {
            raise(address, QStringLiteral("battery-recovered"), Alert::Severity::Info, tr("battery no longer low"));
        }
        device.lowBattery = status.lowBattery;
    }
}

void AlertPolicy::onBatteryHealth(int address, const UnitStatus::Battery &battery, const QDate &today)
{
    DeviceState &device = m_devices[address];
    if (!battery.health) {
        // A new battery starts unknown: what was said of the old one is over.
        device.batteryWorn = device.batteryWearing = false;
        return;
    }
    const int percent = int(std::lround(*battery.health * 100));
    const int error = int(std::lround(battery.healthError * 100));
    const bool worn = *battery.health < 0.8;
    const bool wearing = !worn && battery.replaceBy.isValid() && today.daysTo(battery.replaceBy) <= ReplaceWarningDays;
    if (worn && !device.batteryWorn)
        raise(address, QStringLiteral("battery-worn"), Alert::Severity::Warning,
              tr("battery health %1 % (± %2), under 80 %: replace the battery").arg(percent).arg(error));
    else if (wearing && !device.batteryWearing && !device.batteryWorn)
        raise(address, QStringLiteral("battery-wearing"), Alert::Severity::Warning,
              tr("battery health %1 % (± %2), predicted under 80 % by %3")
                  .arg(percent)
                  .arg(error)
                  .arg(battery.replaceBy.toString(Qt::ISODate)));
    device.batteryWorn = worn;
    device.batteryWearing = wearing;
}

void AlertPolicy::onBusChanged(UnitStatusBoard::Bus bus)
{
    using Bus = UnitStatusBoard::Bus;
    if (bus == Bus::Lost && m_bus != Bus::Lost) {
        raise(0, QStringLiteral("port-lost"), Alert::Severity::Critical, tr("the bus's port is lost"));
    } else if (bus == Bus::Open && m_bus == Bus::Lost) {
        raise(0, QStringLiteral("port-restored"), Alert::Severity::Info, tr("the bus's port is back"));
    }
    m_bus = bus;
}

void AlertPolicy::seed(int address, std::optional<uint> controllerState, quint64 upsAlarms, quint16 monitorAlarms)
{
    DeviceState &device = m_devices[address];
    if (controllerState)
        device.onBattery = UnitStatus::IsOnBattery(*controllerState);
    device.alarms = UnitStatus::Alarms(upsAlarms, monitorAlarms);
}

void AlertPolicy::setPlannedTest(int address, bool planned)
{
    if (planned)
        m_plannedTests.insert(address);
    else
        m_plannedTests.remove(address);
}

void AlertPolicy::forget(int address)
{
    m_devices.remove(address);
}

void AlertPolicy::raise(int address, const QString &event, Alert::Severity severity, const QString &text)
{
    Alert alert;
    alert.plannedTest = m_plannedTests.contains(address);
    const QString what = alert.plannedTest ? tr("%1 (during a planned battery test)").arg(text) : text;
    alert.event = event;
    alert.severity = severity;
    alert.address = address;
    alert.bus = m_busName;
    if (address == 0) {
        // Of the bus, not of a unit.
        alert.message = what.left(1).toUpper() + what.mid(1);
        if (!m_busName.isEmpty())
            alert.message = tr("Bus %1: %2").arg(m_busName, alert.message);
    } else {
        alert.deviceName = m_nameOf ? m_nameOf(address) : QString();
        alert.unit = Device::UnitName(address, m_busName);
        if (m_busName.isEmpty()) {
            alert.message = tr("%1 (address %2): %3").arg(alert.deviceName).arg(address).arg(what);
        } else {
            alert.message = tr("%1 (%2): %3").arg(alert.deviceName, alert.unit, what);
        }
    }
    alert.time = QDateTime::currentDateTime();
    emit alertRaised(alert);
}
