#include "snmp/UpsMibObjects.h"

#include "modbus/RegisterBits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace {

using Value = UpsMibObjects::Value;
using Type = Value::Type;

Value integer(long long number, Type type = Type::Integer)
{
    return Value::Number(number, type);
}

Value text(const QString &string)
{
    return Value::Text(string.toUtf8());
}

long long rounded(double value)
{
    return std::llround(value);
}

} // namespace

const UpsMibObjects::Oid &UpsMibObjects::Root()
{
    static const Oid root = {1, 3, 6, 1, 2, 1, 33};
    return root;
}

UpsMibObjects::Oid UpsMibObjects::WellKnownAlarm(unsigned long number)
{
    Oid oid = Root();
    oid.insert(oid.end(), {1, 6, 3, number});
    return oid;
}

UpsMibObjects::Oid UpsMibObjects::TestOid(unsigned long number)
{
    Oid oid = Root();
    oid.insert(oid.end(), {1, 7, 7, number});
    return oid;
}

int UpsMibObjects::OutputSource(const UnitStatus &status)
{
    if (!status.controllerState)
        return 0;
    if (!status.outputOn)
        return 2;
    if (status.onBypass)
        return 4;
    if (status.onBattery)
        return 5;
    using namespace ControllerStates;
    switch (*status.controllerState & 0xFF) {
    case Online:
    case AccTest:
    case PowerSavingMode:
        return 3;
    default:
        return 1;
    }
}

UpsMibObjects::UpsMibObjects(const Unit &unit)
{
    // upsIdent (1.1): what the operator entered, and this program.
    if (!unit.manufacturer.isEmpty())
        add({1, 1, 1, 0}, text(unit.manufacturer));
    if (!unit.model.isEmpty())
        add({1, 1, 2, 0}, text(unit.model));
    add({1, 1, 4, 0}, text(unit.agentVersion));
    add({1, 1, 5, 0}, text(unit.name));
    if (!unit.attachedDevices.isEmpty())
        add({1, 1, 6, 0}, text(unit.attachedDevices));

    // upsBattery (1.2).
    if (unit.controllerState && unit.lowBattery) {
        // unknown(1), batteryNormal(2), batteryLow(3)
        add({1, 2, 1, 0}, integer(*unit.lowBattery ? 3 : 2));
    }
    if (unit.secondsOnBattery)
        add({1, 2, 2, 0}, integer(*unit.secondsOnBattery));
    if (unit.minutesRemaining)
        add({1, 2, 3, 0}, integer(*unit.minutesRemaining));
    if (unit.chargePercent)
        add({1, 2, 4, 0}, integer(*unit.chargePercent));
    if (unit.batteryVolts)
        add({1, 2, 5, 0}, integer(rounded(*unit.batteryVolts * 10)));

    // upsInput (1.3): the line bads since start, three lines, each line's voltage.
    add({1, 3, 1, 0}, integer(unit.inputLineBads, Type::Counter));
    add({1, 3, 2, 0}, integer(3));
    for (unsigned long line = 1; line <= 3; ++line) {
        if (!unit.inputVolts[line - 1])
            continue;
        add({1, 3, 3, 1, 1, line}, integer(long(line)));
        add({1, 3, 3, 1, 3, line}, integer(rounded(*unit.inputVolts[line - 1])));
    }

    // upsOutput (1.4).
    if (unit.controllerState && unit.outputSource > 0)
        add({1, 4, 1, 0}, integer(unit.outputSource));
    if (unit.outputHertz)
        add({1, 4, 2, 0}, integer(rounded(*unit.outputHertz * 10)));
    add({1, 4, 3, 0}, integer(3));
    for (unsigned long line = 1; line <= 3; ++line) {
        const bool volts = unit.outputVolts[line - 1].has_value();
        const bool load = unit.loadPercent[line - 1].has_value();
        if (!volts && !load)
            continue;
        add({1, 4, 4, 1, 1, line}, integer(long(line)));
        if (volts)
            add({1, 4, 4, 1, 2, line}, integer(rounded(*unit.outputVolts[line - 1])));
        if (load)
            add({1, 4, 4, 1, 5, line}, integer(*unit.loadPercent[line - 1]));
    }

    // upsAlarm (1.6): present only while the states are fresh; a row keeps its number while its alarm lasts.
    if (unit.controllerState) {
        add({1, 6, 1, 0}, integer(long(unit.alarms.size()), Type::Gauge));
        for (const Alarm &alarm : unit.alarms) {
            add({1, 6, 2, 1, 1, alarm.id}, integer(long(alarm.id)));
            add({1, 6, 2, 1, 2, alarm.id}, Value::ObjectId(WellKnownAlarm(alarm.wellKnown)));
            add({1, 6, 2, 1, 3, alarm.id}, integer(alarm.since, Type::TimeTicks));
        }
    }

    // upsTest (1.7): read-only, the last test the readings showed.
    add({1, 7, 1, 0},
        Value::ObjectId(TestOid(unit.test.result == TestResult::NoTests ? NoTestsInitiated : QuickBatteryTest)));
    add({1, 7, 3, 0}, integer(int(unit.test.result)));
    add({1, 7, 4, 0}, text(unit.test.detail));
    add({1, 7, 5, 0}, integer(unit.test.started, Type::TimeTicks));
    add({1, 7, 6, 0}, integer(unit.test.elapsed));

    // upsConfig (1.9).
    if (unit.lowBatteryMinutes)
        add({1, 9, 7, 0}, integer(*unit.lowBatteryMinutes));
}

void UpsMibObjects::add(const Oid &suffix, const Value &value)
{
    Oid oid = Root();
    oid.insert(oid.end(), suffix.begin(), suffix.end());
    m_objects.insert(oid, value);
}

bool UpsMibObjects::Unit::operator==(const Unit &other) const
{
    const auto fields = [](const Unit &u) {
        return std::tie(u.manufacturer, u.model, u.name, u.attachedDevices, u.agentVersion, u.controllerState,
                        u.outputSource, u.lowBattery, u.secondsOnBattery, u.minutesRemaining, u.chargePercent,
                        u.batteryVolts, u.inputLineBads, u.outputHertz, u.lowBatteryMinutes, u.test.result,
                        u.test.started, u.test.elapsed, u.test.detail);
    };
    const auto sameAlarm = [](const Alarm &a, const Alarm &b) {
        return a.id == b.id && a.wellKnown == b.wellKnown && a.since == b.since;
    };
    return fields(*this) == fields(other) && std::equal(std::begin(inputVolts), std::end(inputVolts), other.inputVolts)
           && std::equal(std::begin(outputVolts), std::end(outputVolts), other.outputVolts)
           && std::equal(std::begin(loadPercent), std::end(loadPercent), other.loadPercent)
           && std::equal(alarms.begin(), alarms.end(), other.alarms.begin(), other.alarms.end(), sameAlarm);
}
