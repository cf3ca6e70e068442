/*
 * Turns a unit's raw state and alarm words into the states and named alarms of a UnitStatus, and
 * answers questions put to a finished one. The static rules work on bare words and are what
 * UnitStatusBoard calls while it makes a reading; the other methods only read fields already
 * filled in. Overload, battery replacement and mains frequency are answered by looking alarms up
 * by source and identifier. nutFlags() gathers such answers into one list of Network UPS Tools
 * flags.
 */
#include "devices/UnitStatus.h"

#include "modbus/RegisterBits.h"
#include "records/LogUtils.h"
#include "records/MirroxEnums.h"

QString UnitAlarm::SourceName(Source source)
{
    return source == Source::Ups ? QStringLiteral("ups") : QStringLiteral("monitor");
}

QString UnitAlarm::qualifiedIdentifier() const
{
    return source == Source::Ups ? identifier : QStringLiteral("Monitor.") + identifier;
}

bool UnitStatus::hasAlarm(UnitAlarm::Source source, const QString &identifier) const
{
    for (const UnitAlarm &alarm : alarms) {
        if (alarm.source == source && alarm.identifier == identifier)
            return true;
    }
    return false;
}

QStringList UnitStatus::alarmIdentifiers() const
{
    QStringList identifiers;
    for (const UnitAlarm &alarm : alarms)
        identifiers << alarm.qualifiedIdentifier();
    return identifiers;
}

bool UnitStatus::IsOnBattery(uint controllerState)
{
    return (controllerState & 0xFF) == ControllerStates::AccMode;
}

bool UnitStatus::IsOutputOn(uint controllerState)
{
    const uint state = controllerState & 0xFF;
    return state != ControllerStates::NoOutput && state != ControllerStates::EmergencyPowerOff;
}

// Either word can say it: the controller's bypass states or the state word's supply bit. With the
// output off the answer is false, even if that bit is still set.
bool UnitStatus::IsOnBypass(uint controllerState, quint64 upsState)
{
    const uint state = controllerState & 0xFF;
    return IsOutputOn(state)
           && (state == ControllerStates::Bypass || state == ControllerStates::ServiceBypass
               || (upsState & BitMask(UpsStatusBits::UpsSupplyPowerBypass)));
}

bool UnitStatus::IsInverterOn(quint64 upsState)
{
    return upsState & BitMask(UpsStatusBits::UpsSupplyPowerInvertor);
}

// A charge bit that is set while the controller reports battery mode is ignored, so a unit is
// never on battery and charging at once.
bool UnitStatus::IsCharging(uint controllerState, quint64 upsState)
{
    return !IsOnBattery(controllerState) && (upsState & BitMask(UpsStatusBits::BatteryCharge));
}

bool UnitStatus::IsTesting(uint controllerState, quint64 upsState)
{
    return (controllerState & 0xFF) == ControllerStates::AccTest || (upsState & BitMask(UpsStatusBits::BatteryTest));
}

quint64 UnitStatus::alarmWord(UnitAlarm::Source source) const
{
    quint64 word = 0;
    for (const UnitAlarm &alarm : alarms) {
        if (alarm.source == source)
            word |= alarm.flag;
    }
    return word;
}

// known is set without a check, so call this only with a state word that was read: a missing one
// passed as 0 would show every switch open.
UnitStatus::PowerPath UnitStatus::PathOf(quint64 upsState)
{
    using namespace UpsStatusBits;
    const auto has = [upsState](int bit) { return (upsState & BitMask(bit)) != 0; };
    PowerPath path;
    path.known = true;
    path.mainsPresent = has(InputSupplyPowerMode);
    path.inputSwitchClosed = has(InputSwitch);
    path.rectifierOn = has(RectifierStatus);
    path.bypassSupplies = has(UpsSupplyPowerBypass);
    path.inverterSupplies = IsInverterOn(upsState);
    path.batteryCharging = has(BatteryCharge);
    path.batteryTest = has(BatteryTest);
    return path;
}

QVector<UnitAlarm> UnitStatus::Alarms(quint64 upsAlarms, quint16 monitorAlarms)
{
    QVector<UnitAlarm> alarms;
    // Bits are looked up one at a time so that each alarm keeps its own flag beside its
    // identifier. A masked word of 0x5 gives two entries, flags 0x1 and 0x4, provided both have a
    // name.
    const auto add = [&alarms](UnitAlarm::Source source, quint64 word, int bits) {
        for (int bit = 0; bit < bits; ++bit) {
            const quint64 flag = quint64(1) << bit;
            if (!(word & flag))
                continue;
            const QStringList identifier = source == UnitAlarm::Source::Ups
                                               ? MirroxEnums::activeAlarmIdentifiers(flag, 0)
                                               : MirroxEnums::activeAlarmIdentifiers(0, quint16(flag));
            // A bit without an identifier is left out. The time stays invalid here;
            // UnitStatusBoard::makeReading() dates the alarm.
            if (!identifier.isEmpty())
                alarms.append({source, identifier.first(), flag, QDateTime()});
        }
    };
    add(UnitAlarm::Source::Ups, upsAlarms & LogUtils::UpsAlarmMask, 64);
    add(UnitAlarm::Source::Monitor, monitorAlarms & LogUtils::MonitorAlarmMask, 16);
    return alarms;
}

// Kept by hand beside nutFlags(): a flag added there has to be added here too.
QStringList UnitStatus::AllNutFlags()
{
    return {QStringLiteral("FSD"),    QStringLiteral("OL"),     QStringLiteral("OB"),  QStringLiteral("LB"),  QStringLiteral("CHRG"),
            QStringLiteral("DISCHRG"), QStringLiteral("BYPASS"), QStringLiteral("OFF"), QStringLiteral("CAL"),
            QStringLiteral("OVER"), QStringLiteral("RB"), QStringLiteral("ALARM")};
}

std::optional<double> UnitStatus::inputHertz() const
{
    // On battery the inverter sets the frequency, and without the alarm words nothing tells
    // whether it follows the mains, so each gap gives unknown rather than a guess.
    if (!controllerState || !outputOn || !outputHertz || onBattery || !alarmsKnown)
        return std::nullopt;
    for (const char *outOfStep : {"MainsFreqAbnormal", "SystemNotSync", "LoadBusNotSync"}) {
        if (hasAlarm(UnitAlarm::Source::Ups, QLatin1String(outOfStep)))
            return std::nullopt;
    }
    return outputHertz;
}

bool UnitStatus::isOverloaded() const
{
    return hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("Overload"))
           || hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("ParallelOverload"));
}

bool UnitStatus::needsBatteryReplaced() const
{
    // As a UPS says it after a failed self-test: the last test ended with an alarm, or the battery monitor
    // finds the battery faulty.
    return test == Test::EndedWithAlarm || hasAlarm(UnitAlarm::Source::Monitor, QStringLiteral("BatteryFault"));
}

QString UnitStatus::testResult() const
{
    // In the words of Network UPS Tools' drivers.
    switch (test) {
    case Test::None:
        return battery.lastTestResult;
    case Test::InProgress:
        return QStringLiteral("In progress");
    case Test::Passed:
        return QStringLiteral("Done and passed");
    case Test::EndedWithAlarm:
        return QStringLiteral("Done and error");
    case Test::Stopped:
        return QStringLiteral("Aborted");
    }
    return {};
}

QDateTime UnitStatus::testDate() const
{
    // Pairs with testResult(): both turn to the records on the same condition, so result and date
    // tell of the same test. While a test runs testEnded is invalid and its start is given.
    if (test == Test::None)
        return battery.lastTestEnded;
    return testEnded.isValid() ? testEnded : testStarted;
}

QStringList UnitStatus::nutFlags() const
{
    // Without a controller state onBattery is false and the unit would pass for one on mains (OL);
    // an empty list says unknown instead.
    if (!fresh || !controllerState)
        return {};
    QStringList flags;
    if (forcedShutdown)
        flags << QStringLiteral("FSD");
    flags << (onBattery ? QStringLiteral("OB") : QStringLiteral("OL"));
    if (onBattery)
        flags << QStringLiteral("DISCHRG");
    else if (charging)
        flags << QStringLiteral("CHRG");
    if (lowBattery)
        flags << QStringLiteral("LB");
    if (onBypass)
        flags << QStringLiteral("BYPASS");
    if (!outputOn)
        flags << QStringLiteral("OFF");
    if ((*controllerState & 0xFF) == ControllerStates::AccTest)
        flags << QStringLiteral("CAL");
    if (isOverloaded())
        flags << QStringLiteral("OVER");
    if (needsBatteryReplaced())
        flags << QStringLiteral("RB");
    if (hasAlarm())
        flags << QStringLiteral("ALARM");
    return flags;
}
