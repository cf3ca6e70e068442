/*
 * Turns one unit's readings into a table of UPS-MIB and system group objects, keyed by full OID.
 * The constructor does all of it in one pass: add() puts the UPS-MIB root before each suffix, a
 * local function does the same for the system group, and a reading that is missing leaves its
 * object out. The output source arrives already worked out in Unit, while the battery status is
 * derived here from the run-time left and its limit. The table is not updated afterwards, so new
 * readings need a new object; comparing two Units shows whether anything differs.
 */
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

// Halves go away from zero: 230.5 gives 231.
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

const UpsMibObjects::Oid &UpsMibObjects::SystemRoot()
{
    static const Oid root = {1, 3, 6, 1, 2, 1, 1};
    return root;
}

// The arc 1.6.3 under the root holds the well-known alarms: OnBattery (2) gives
// 1.3.6.1.2.1.33.1.6.3.2. These are identifiers used as values, so no instance number follows.
UpsMibObjects::Oid UpsMibObjects::WellKnownAlarm(unsigned long number)
{
    Oid oid = Root();
    oid.insert(oid.end(), {1, 6, 3, number});
    return oid;
}

// Built like the alarm identifiers, under 1.7.7: QuickBatteryTest (4) gives
// 1.3.6.1.2.1.33.1.7.7.4.
UpsMibObjects::Oid UpsMibObjects::TestOid(unsigned long number)
{
    Oid oid = Root();
    oid.insert(oid.end(), {1, 7, 7, number});
    return oid;
}

// The order of the tests sets the priority: an output that is off is none(2) whatever else is
// flagged, and bypass wins over battery when both are set. The controller state decides only when
// none of these apply.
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
    // Only the low byte is compared, so higher bits do not affect the choice. A state not listed
    // here counts as other(1), not as normal.
    switch (*status.controllerState & 0xFF) {
    case Online:
    case AccTest:
    case PowerSavingMode:
        return 3;
    default:
        return 1;
    }
}

// The 0 for a missing controller state is no MIB value; the constructor takes it as a sign to
// leave the object out.
int UpsMibObjects::BatteryStatus(const Unit &unit)
{
    if (!unit.controllerState)
        return 0;
    if (!unit.minutesRemaining || !unit.lowBatteryMinutes)
        return 1;
    // The limit itself is already low: with a limit of 10 minutes, 10 left gives 3 and 11 left
    // gives 2.
    return *unit.minutesRemaining <= *unit.lowBatteryMinutes ? 3 : 2;
}

UpsMibObjects::UpsMibObjects(const Unit &unit)
{
    // The system group, which managers read first to add a device: the agent and the unit it stands for.
    // sysUpTime is answered from the clock of the time stamps below (SnmpSubagent::setUptime).
    const auto system = [this](unsigned long object, const Value &value) {
        Oid oid = SystemRoot();
        // A scalar object has the single instance 0, so object 5 becomes 1.3.6.1.2.1.1.5.0.
        oid.insert(oid.end(), {object, 0});
        m_objects.insert(oid, value);
    };
    system(1, text(QStringLiteral("%1, UPS-MIB agent of the unit %2").arg(unit.agentVersion, unit.name)));
    system(2, Value::ObjectId(Root()));
    system(3, integer(0, Type::TimeTicks));
    system(4, text(QString()));
    system(5, text(unit.name));
    system(6, text(unit.location));
    // Applications and end-to-end, as for a host.
    system(7, integer(72));

    // upsIdent (1.1): what the operator entered, and this program. A part nobody entered is the empty string, as
    // the units tell neither their maker nor their firmware.
    add({1, 1, 1, 0}, text(unit.manufacturer));
    add({1, 1, 2, 0}, text(unit.model));
    add({1, 1, 3, 0}, text(QString()));
    add({1, 1, 4, 0}, text(unit.agentVersion));
    add({1, 1, 5, 0}, text(unit.name));
    add({1, 1, 6, 0}, text(unit.attachedDevices));

    // upsBattery (1.2): unknown(1), batteryNormal(2), batteryLow(3).
    if (const int status = BatteryStatus(unit))
        add({1, 2, 1, 0}, integer(status));
    if (unit.secondsOnBattery)
        add({1, 2, 2, 0}, integer(*unit.secondsOnBattery));
    if (unit.minutesRemaining)
        add({1, 2, 3, 0}, integer(*unit.minutesRemaining));
    if (unit.chargePercent)
        add({1, 2, 4, 0}, integer(*unit.chargePercent));
    // Served in tenths of a volt: 54.6 V becomes 546. Scaling before rounding keeps the decimal.
    if (unit.batteryVolts)
        add({1, 2, 5, 0}, integer(rounded(*unit.batteryVolts * 10)));

    // upsInput (1.3): the line bads since start, three lines, each line's voltage.
    add({1, 3, 1, 0}, integer(unit.inputLineBads, Type::Counter));
    // The number of lines stays 3 even when no row follows, so it does not tell how many rows a
    // manager will find.
    add({1, 3, 2, 0}, integer(3));
    for (unsigned long line = 1; line <= 3; ++line) {
        // The frequency is shared by the three lines, so it alone is enough for a row. With 50 Hz
        // known and no voltages, all three rows carry their index and 500, and the voltage column
        // is absent. Table indexes start at 1, the arrays at 0.
        if (!unit.inputVolts[line - 1] && !unit.inputHertz)
            continue;
        add({1, 3, 3, 1, 1, line}, integer(long(line)));
        if (unit.inputHertz)
            add({1, 3, 3, 1, 2, line}, integer(rounded(*unit.inputHertz * 10)));
        // Line voltages are in whole volts, unlike the battery voltage: 230.4 becomes 230.
        if (unit.inputVolts[line - 1])
            add({1, 3, 3, 1, 3, line}, integer(rounded(*unit.inputVolts[line - 1])));
    }

    // upsOutput (1.4).
    if (unit.controllerState && unit.outputSource > 0)
        add({1, 4, 1, 0}, integer(unit.outputSource));
    // Tenths of a hertz: 49.98 becomes 499.8 and is rounded to 500.
    if (unit.outputHertz)
        add({1, 4, 2, 0}, integer(rounded(*unit.outputHertz * 10)));
    add({1, 4, 3, 0}, integer(3));
    for (unsigned long line = 1; line <= 3; ++line) {
        const bool volts = unit.outputVolts[line - 1].has_value();
        const bool load = unit.loadPercent[line - 1].has_value();
        // Either reading makes the row; the other column is then simply missing from it. Columns 3
        // and 4, current and power, are not served.
        if (!volts && !load)
            continue;
        add({1, 4, 4, 1, 1, line}, integer(long(line)));
        if (volts)
            add({1, 4, 4, 1, 2, line}, integer(rounded(*unit.outputVolts[line - 1])));
        if (load)
            add({1, 4, 4, 1, 5, line}, integer(*unit.loadPercent[line - 1]));
    }

    // upsBypass (1.5): three lines; their frequency and voltages only while the output is on the bypass.
    if (unit.bypassHertz)
        add({1, 5, 1, 0}, integer(rounded(*unit.bypassHertz * 10)));
    add({1, 5, 2, 0}, integer(3));
    // Here the frequency is a scalar outside the table, so a row depends on its voltage alone.
    for (unsigned long line = 1; line <= 3; ++line) {
        if (!unit.bypassVolts[line - 1])
            continue;
        add({1, 5, 3, 1, 1, line}, integer(long(line)));
        add({1, 5, 3, 1, 2, line}, integer(rounded(*unit.bypassVolts[line - 1])));
    }

    // upsAlarm (1.6): present while the states are fresh, or while the unit is lost (its one row says so); a row
    // keeps its number while its alarm lasts.
    if (unit.controllerState || unit.communicationsLost) {
        // Taken from the same list as the rows, so count and table agree. A unit with fresh states
        // and no alarms serves 0 rather than no object.
        add({1, 6, 1, 0}, integer(long(unit.alarms.size()), Type::Gauge));
        for (const Alarm &alarm : unit.alarms) {
            // The id is both the value and the last part of the row's OIDs, so it must be unique
            // within the unit. An OnBattery alarm with id 7 has its description at 1.6.2.1.2.7
            // under the root, holding the OID that ends in 1.6.3.2.
            add({1, 6, 2, 1, 1, alarm.id}, integer(long(alarm.id)));
            add({1, 6, 2, 1, 2, alarm.id}, Value::ObjectId(WellKnownAlarm(alarm.wellKnown)));
            add({1, 6, 2, 1, 3, alarm.id}, integer(alarm.since, Type::TimeTicks));
        }
    }

    // upsTest (1.7): read-only, the last test the readings showed.
    add({1, 7, 1, 0},
        Value::ObjectId(TestOid(unit.test.result == TestResult::NoTests ? NoTestsInitiated : QuickBatteryTest)));
    // upsTestSpinLock: no test is started through the agent, so nothing ever increments it.
    add({1, 7, 2, 0}, integer(0));
    // The enumerators carry the MIB's own numbers, so the cast is the whole conversion;
    // renumbering them would change what managers read.
    add({1, 7, 3, 0}, integer(int(unit.test.result)));
    add({1, 7, 4, 0}, text(unit.test.detail));
    add({1, 7, 5, 0}, integer(unit.test.started, Type::TimeTicks));
    // An interval, served as a plain integer while the start is TimeTicks; both count hundredths
    // of a second, so 250 is 2.5 s.
    add({1, 7, 6, 0}, integer(unit.test.elapsed));

    // upsControl (1.8): the agent cannot shut a unit down, so the objects stand at what the RFC gives for no
    // countdown in effect: shutdown of the output, every delay -1, automatic restart on(1) as the units restart
    // when their mains return.
    add({1, 8, 1, 0}, integer(1));
    add({1, 8, 2, 0}, integer(-1));
    add({1, 8, 3, 0}, integer(-1));
    add({1, 8, 4, 0}, integer(-1));
    add({1, 8, 5, 0}, integer(1));

    // upsConfig (1.9): the nominal values from the unit's settings; no rating (VA, W) is known.
    if (unit.nominalVolts) {
        add({1, 9, 1, 0}, integer(*unit.nominalVolts));
        add({1, 9, 3, 0}, integer(*unit.nominalVolts));
    }
    // The setting is in whole hertz and the objects in tenths, so 50 becomes 500 without any
    // rounding.
    if (unit.nominalHertz) {
        add({1, 9, 2, 0}, integer(*unit.nominalHertz * 10));
        add({1, 9, 4, 0}, integer(*unit.nominalHertz * 10));
    }
    // The same limit BatteryStatus compares with, so a manager can see at which run-time the
    // battery turns low.
    if (unit.lowBatteryMinutes)
        add({1, 9, 7, 0}, integer(*unit.lowBatteryMinutes));
    // disabled(1), enabled(2)
    if (unit.audibleAlarmBlocked)
        add({1, 9, 8, 0}, integer(*unit.audibleAlarmBlocked ? 1 : 2));
}

// The OIDs name objects, not instances: a scalar still needs its 0 and a table column its row
// index before get() can find a value. Being listed does not mean being served: the constructor
// makes nothing for upsConfigOutputVA and upsConfigOutputPower, and leaves out others while their
// readings are missing. The types have to match those the constructor gives.
const std::vector<UpsMibObjects::Compliance> &UpsMibObjects::BasicCompliance()
{
    const auto oid = [](std::initializer_list<unsigned long> suffix) {
        Oid made = Root();
        made.insert(made.end(), suffix);
        return made;
    };
    // Built at the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<Compliance> objects = {
        {"upsIdentManufacturer", oid({1, 1, 1}), Type::OctetString},
        {"upsIdentModel", oid({1, 1, 2}), Type::OctetString},
        {"upsIdentUPSSoftwareVersion", oid({1, 1, 3}), Type::OctetString},
        {"upsIdentAgentSoftwareVersion", oid({1, 1, 4}), Type::OctetString},
        {"upsIdentName", oid({1, 1, 5}), Type::OctetString},
        {"upsBatteryStatus", oid({1, 2, 1}), Type::Integer},
        {"upsSecondsOnBattery", oid({1, 2, 2}), Type::Integer},
        {"upsInputLineBads", oid({1, 3, 1}), Type::Counter},
        {"upsInputNumLines", oid({1, 3, 2}), Type::Integer},
        {"upsInputFrequency", oid({1, 3, 3, 1, 2}), Type::Integer},
        {"upsInputVoltage", oid({1, 3, 3, 1, 3}), Type::Integer},
        {"upsOutputSource", oid({1, 4, 1}), Type::Integer},
        {"upsOutputFrequency", oid({1, 4, 2}), Type::Integer},
        {"upsOutputNumLines", oid({1, 4, 3}), Type::Integer},
        {"upsOutputVoltage", oid({1, 4, 4, 1, 2}), Type::Integer},
        {"upsBypassFrequency", oid({1, 5, 1}), Type::Integer},
        {"upsBypassNumLines", oid({1, 5, 2}), Type::Integer},
        {"upsBypassVoltage", oid({1, 5, 3, 1, 2}), Type::Integer},
        {"upsAlarmsPresent", oid({1, 6, 1}), Type::Gauge},
        {"upsAlarmDescr", oid({1, 6, 2, 1, 2}), Type::ObjectId},
        {"upsAlarmTime", oid({1, 6, 2, 1, 3}), Type::TimeTicks},
        {"upsTestId", oid({1, 7, 1}), Type::ObjectId},
        {"upsTestSpinLock", oid({1, 7, 2}), Type::Integer},
        {"upsTestResultsSummary", oid({1, 7, 3}), Type::Integer},
        {"upsTestResultsDetail", oid({1, 7, 4}), Type::OctetString},
        {"upsTestStartTime", oid({1, 7, 5}), Type::TimeTicks},
        {"upsTestElapsedTime", oid({1, 7, 6}), Type::Integer},
        {"upsShutdownType", oid({1, 8, 1}), Type::Integer},
        {"upsShutdownAfterDelay", oid({1, 8, 2}), Type::Integer},
        {"upsStartupAfterDelay", oid({1, 8, 3}), Type::Integer},
        {"upsRebootWithDuration", oid({1, 8, 4}), Type::Integer},
        {"upsAutoRestart", oid({1, 8, 5}), Type::Integer},
        {"upsConfigInputVoltage", oid({1, 9, 1}), Type::Integer},
        {"upsConfigInputFreq", oid({1, 9, 2}), Type::Integer},
        {"upsConfigOutputVoltage", oid({1, 9, 3}), Type::Integer},
        {"upsConfigOutputFreq", oid({1, 9, 4}), Type::Integer},
        {"upsConfigOutputVA", oid({1, 9, 5}), Type::Integer},
        {"upsConfigOutputPower", oid({1, 9, 6}), Type::Integer},
        {"upsConfigLowBattTime", oid({1, 9, 7}), Type::Integer},
        {"upsConfigAudibleStatus", oid({1, 9, 8}), Type::Integer},
    };
    return objects;
}

// The suffix includes the instance: {1, 2, 4, 0} is stored as 1.3.6.1.2.1.33.1.2.4.0.
void UpsMibObjects::add(const Oid &suffix, const Value &value)
{
    Oid oid = Root();
    oid.insert(oid.end(), suffix.begin(), suffix.end());
    m_objects.insert(oid, value);
}

// Fields are listed by hand, so a field added to Unit, Test or Alarm must be added here too, or a
// change in it goes unnoticed. Doubles are compared exactly and before rounding: 230.1 and 230.2 V
// make two units differ although both are served as 230.
bool UpsMibObjects::Unit::operator==(const Unit &other) const
{
    // The tuples hold references, so nothing is copied. The arrays are left out because comparing
    // them through a tuple would compare their addresses, not their elements.
    const auto fields = [](const Unit &u) {
        return std::tie(u.manufacturer, u.model, u.name, u.attachedDevices, u.location, u.agentVersion, u.controllerState,
                        u.communicationsLost, u.outputSource, u.inputHertz, u.bypassHertz, u.secondsOnBattery, u.minutesRemaining, u.chargePercent,
                        u.batteryVolts, u.inputLineBads, u.outputHertz, u.lowBatteryMinutes, u.nominalVolts,
                        u.nominalHertz, u.audibleAlarmBlocked, u.test.result,
                        u.test.started, u.test.elapsed, u.test.detail);
    };
    const auto sameAlarm = [](const Alarm &a, const Alarm &b) {
        return a.id == b.id && a.wellKnown == b.wellKnown && a.since == b.since;
    };
    // The arrays have the same fixed length on both sides, but the alarm lists may not, so both
    // ends are passed for them; lists of different length are unequal, and so are the same alarms
    // in another order.
    return fields(*this) == fields(other) && std::equal(std::begin(inputVolts), std::end(inputVolts), other.inputVolts)
           && std::equal(std::begin(outputVolts), std::end(outputVolts), other.outputVolts)
           && std::equal(std::begin(bypassVolts), std::end(bypassVolts), other.bypassVolts)
           && std::equal(std::begin(loadPercent), std::end(loadPercent), other.loadPercent)
           && std::equal(alarms.begin(), alarms.end(), other.alarms.begin(), other.alarms.end(), sameAlarm);
}
