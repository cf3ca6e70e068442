/*
 * Keeps the latest polled values of each unit and makes one UnitStatus per address from them.
 * Slots registered in the constructor store or drop values; takeReading() then builds a status
 * from those still fresh and caches it in the unit, carrying alarm times, the low battery state
 * and the test's progress over from the reading before. status() checks the cached one for age and
 * link again whenever it is asked, and lays settings, battery records and forced shutdown over it.
 * Ping results and bus changes drive the link. Values have to be stored before takeReading(), or
 * they wait for the next one.
 */
#include "devices/UnitStatusBoard.h"

#include "devices/CommandRunner.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"

#include "util/IniSettings.h"

#include <algorithm>

namespace {

const QString Group = QStringLiteral("Alerts");

// A value is taken only as a whole number from 0 to maximum: " 30 " passes, while "30%" or "-1"
// gives the default and a warning. warnings may be null.
int readThreshold(const IniSettings &settings, const QString &key, int defaultValue, int maximum,
                  QStringList *warnings)
{
    const QVariant stored = settings.getValue(Group, key, defaultValue);
    bool number = false;
    const int value = stored.toString().trimmed().toInt(&number);
    if (number && value >= 0 && value <= maximum)
        return value;
    if (warnings)
        *warnings << UnitStatusBoard::tr("Alert threshold %1/%2 = \"%3\" in the settings file is out of range; %4 is used")
                         .arg(Group, key, stored.toString())
                         .arg(defaultValue);
    return defaultValue;
}

} // namespace

UnitStatusBoard::UnitStatusBoard(ConnectionHub *hub, SlotManager *slotManager, TimeManager *timeManager,
                                 QObject *parent)
    : QObject(parent)
    , m_timeManager(timeManager)
{
    static const int registered = qRegisterMetaType<UnitStatus>() + qRegisterMetaType<UnitStatusBoard::Bus>();
    Q_UNUSED(registered)
    m_clock.start();
    QVector<unsigned long> keys = {Keys::ControllerState, Keys::UpsState, Keys::UpsAlarm, Keys::MonitorAlarm};
    for (int key : KeyUtils::groupKeys(Keys::CoreGroup))
        keys << unsigned(key);
    // A key that makeReading() asks for has to be among these, or it reads as absent.
    for (unsigned long key : keys) {
        slotManager->registerSetterSlot(
            key, RegisterType::AnyDevice, [this, key](int address, const QVariant &value) { store(address, key, value); },
            [this, key](int address) { drop(address, key); });
    }
    // Settings are configuration, not readings: kept from whoever read them last, whatever the freshness.
    for (unsigned long key : {Keys::SystemVoltage, Keys::ExpectedOutputFrequency, Keys::UserSettings}) {
        slotManager->registerSetterSlot(
            key, RegisterType::AnyDevice, [this, key](int address, const QVariant &value) { storeSetting(address, key, value); },
            [](int) {});
    }
    connect(hub, &ConnectionHub::connectionOpened, this, [this] { setBus(Bus::Open); });
    connect(hub, &ConnectionHub::reconnected, this, [this] { setBus(Bus::Open); });
    connect(hub, &ConnectionHub::connectionClosed, this, [this] { setBus(Bus::Closed); });
    connect(hub, &ConnectionHub::disconnected, this, [this] { setBus(Bus::Lost); });
}

void UnitStatusBoard::loadThresholds(const IniSettings &settings, QStringList *warnings)
{
    // A back-up time has no upper bound that matters; a day is far beyond any battery.
    setLowBatteryThresholds(
        readThreshold(settings, QStringLiteral("LowChargeLevel"), DefaultLowCharge, 100, warnings),
        readThreshold(settings, QStringLiteral("LowBackupTime"), DefaultLowBackupTime, 24 * 60, warnings));
}

// Nothing is judged again here: the new thresholds count from the next takeReading().
void UnitStatusBoard::setLowBatteryThresholds(int lowCharge, int lowBackupMinutes)
{
    m_lowCharge = lowCharge;
    m_lowBackupTime = lowBackupMinutes;
}

qint64 UnitStatusBoard::freshnessWindow() const
{
    const int interval = m_timeManager->interval();
    // An interval of 0 or less counts as one second, so that the window does not shrink to
    // nothing. With an interval of 2000 ms it is FreshTicks times 2000.
    return qint64(FreshTicks) * (interval > 0 ? interval : 1000);
}

void UnitStatusBoard::store(int address, unsigned long key, const QVariant &value)
{
    m_units[address].readings[key] = {value, m_clock.elapsed()};
}

void UnitStatusBoard::drop(int address, unsigned long key)
{
    const auto found = m_units.find(address);
    if (found != m_units.end())
        found->readings.remove(key);
}

QVariant UnitStatusBoard::fresh(const Unit &unit, unsigned long key) const
{
    const auto reading = unit.readings.constFind(key);
    if (reading == unit.readings.constEnd() || m_clock.elapsed() - reading->at > freshnessWindow())
        return QVariant();
    return reading->value;
}

// What outlives a reading: link and test history. All else stays at its default, which is how
// stale values become absent; a new field is dropped with them unless it is copied here.
UnitStatus UnitStatusBoard::carriedOver(const UnitStatus &from)
{
    UnitStatus kept;
    kept.link = from.link;
    kept.silentSince = from.silentSince;
    kept.test = from.test;
    kept.testStarted = from.testStarted;
    kept.testEnded = from.testEnded;
    kept.testAlarms = from.testAlarms;
    return kept;
}

UnitStatus::Link UnitStatusBoard::linkOf(const Unit &unit) const
{
    if (m_bus != Bus::Open)
        return UnitStatus::Link::NotConnected;
    return unit.missedTicks >= SilentTicks ? UnitStatus::Link::Silent : UnitStatus::Link::Answering;
}

UnitStatus UnitStatusBoard::status(int address) const
{
    UnitStatus made = reading(address);
    made.forcedShutdown = m_forcedShutdown.contains(address);
    made.battery = m_battery.value(address);
    const auto settings = m_settings.constFind(address);
    if (settings != m_settings.constEnd()) {
        made.nominalVolts = settings->volts;
        made.nominalHertz = settings->hertz;
        made.audibleAlarmBlocked = settings->audibleAlarmBlocked;
    }
    return made;
}

void UnitStatusBoard::storeSetting(int address, unsigned long key, const QVariant &value)
{
    // Taken apart once here: every consumer asks for the status many times a second.
    Settings &settings = m_settings[address];
    bool number = false;
    const int integer = value.toInt(&number);
    switch (key) {
    case Keys::SystemVoltage:
        // Text that is no number, 0 or a negative value clears the setting, so a consumer sees
        // unknown and not 0 volts.
        settings.volts = number && integer > 0 ? std::optional<int>(integer) : std::nullopt;
        break;
    case Keys::ExpectedOutputFrequency:
        settings.hertz = number && integer > 0 ? std::optional<int>(integer) : std::nullopt;
        break;
    case Keys::UserSettings:
        settings.audibleAlarmBlocked = (value.toUInt() & UnitStatus::AudibleAlarmBlockedBit) != 0;
        break;
    default:
        break;
    }
}

void UnitStatusBoard::setForcedShutdown(int address)
{
    if (m_forcedShutdown.contains(address))
        return;
    m_forcedShutdown.insert(address);
    emit statusUpdated(address, status(address));
}

void UnitStatusBoard::setBatteryHealth(int address, const std::optional<double> &health, double error,
                                       const QDate &replaceBy)
{
    UnitStatus::Battery &battery = m_battery[address];
    battery.health = health;
    battery.healthError = health ? error : 0;
    battery.replaceBy = health ? replaceBy : QDate();
    emit batteryChanged(address);
}

void UnitStatusBoard::setLastTest(int address, const QString &result, const QDateTime &ended,
                                  const std::optional<double> &drop)
{
    UnitStatus::Battery &battery = m_battery[address];
    battery.lastTestResult = result;
    battery.lastTestEnded = ended;
    battery.lastTestDrop = drop;
    emit batteryChanged(address);
}

void UnitStatusBoard::setNextTest(int address, const QDateTime &at)
{
    UnitStatus::Battery &battery = m_battery[address];
    if (battery.nextTest == at)
        return;
    battery.nextTest = at;
    emit batteryChanged(address);
}

UnitStatus UnitStatusBoard::reading(int address) const
{
    const auto found = m_units.constFind(address);
    // A unit without any value or ping yet is given the benefit of the doubt: answering while the
    // bus is open, but with nothing fresh.
    if (found == m_units.constEnd()) {
        UnitStatus unknown;
        unknown.link = m_bus == Bus::Open ? UnitStatus::Link::Answering : UnitStatus::Link::NotConnected;
        return unknown;
    }
    UnitStatus status = found->status;
    status.link = linkOf(*found);
    // onPingEnded() notes the time at the first miss, which may be before the unit counts as
    // silent; until then it is hidden here.
    if (status.link != UnitStatus::Link::Silent)
        status.silentSince = QDateTime();
    // A unit that stopped answering has no current values, however recent its last reading.
    if (status.link != UnitStatus::Link::Answering || found->madeAt < 0)
        return carriedOver(status);
    // States and measurements may come in readings of their own: each part only while its own values are fresh.
    const qint64 now = m_clock.elapsed();
    // Age is judged at the moment of asking, since the cached status may have been made long ago;
    // -1 marks a part that had no value.
    const bool stateFresh = found->statedAt >= 0 && now - found->statedAt <= freshnessWindow();
    const bool measuredFresh = found->measuredAt >= 0 && now - found->measuredAt <= freshnessWindow();
    if (!stateFresh && !measuredFresh)
        return carriedOver(status);
    if (!stateFresh) {
        // Only measurements are left: begin from a blank status so that states and alarms
        // disappear, then put the measurements back. lowBattery goes with them because it is
        // judged from charge and back-up time.
        UnitStatus measured = carriedOver(status);
        measured.fresh = true;
        copyMeasurements(status, measured);
        measured.lowBattery = status.lowBattery;
        status = measured;
    } else if (!measuredFresh) {
        copyMeasurements(UnitStatus(), status);
    }
    // The age is that of the oldest part still shown. With now at 4000, states from 3000 and
    // measurements from 2500 it is 1500; were the measurements stale, 1000.
    qint64 oldest = now;
    if (stateFresh)
        oldest = std::min(oldest, found->statedAt);
    if (measuredFresh)
        oldest = std::min(oldest, found->measuredAt);
    status.ageMs = now - oldest;
    return status;
}

// Has to list the same fields as the measured part of makeReading(): one left out would be lost
// when the states go stale and would outlive its freshness when the measurements do.
void UnitStatusBoard::copyMeasurements(const UnitStatus &from, UnitStatus &to)
{
    to.chargePercent = from.chargePercent;
    to.runtimeSeconds = from.runtimeSeconds;
    to.inputVolts = from.inputVolts;
    to.outputVolts = from.outputVolts;
    to.outputHertz = from.outputHertz;
    to.loadPercent = from.loadPercent;
    to.batteryVolts = from.batteryVolts;
}

void UnitStatusBoard::takeReading(int address)
{
    Unit &unit = m_units[address];
    makeReading(unit);
    emit statusUpdated(address, status(address));
}

void UnitStatusBoard::makeReading(Unit &unit) const
{
    const UnitStatus before = unit.status;
    UnitStatus made = carriedOver(before);
    const qint64 now = m_clock.elapsed();
    qint64 oldest = now;
    // The oldest value of each part that went in, or -1 without any.
    qint64 stated = -1;
    qint64 measured = -1;
    // value() books each time under the part this points to: stated for the words read first,
    // measured after the switch further down. The order of the reads therefore decides which part
    // a value belongs to.
    qint64 *part = &stated;
    const auto value = [&](unsigned long key) {
        const QVariant read = fresh(unit, key);
        if (read.isValid()) {
            const qint64 at = unit.readings.value(key).at;
            // The oldest value dates the part, so the part goes stale as a whole with its first
            // stale member: values from 900 and 700 give 700.
            oldest = std::min(oldest, at);
            *part = *part < 0 ? at : std::min(*part, at);
        }
        return read;
    };
    const auto number = [&](unsigned long key) -> std::optional<double> {
        const QVariant read = value(key);
        return read.isValid() ? std::optional<double>(read.toDouble()) : std::nullopt;
    };
    const auto integer = [&](unsigned long key) -> std::optional<int> {
        const QVariant read = value(key);
        return read.isValid() ? std::optional<int>(read.toInt()) : std::nullopt;
    };

    const QVariant state = value(Keys::ControllerState);
    const QVariant upsState = value(Keys::UpsState);
    const QVariant upsAlarms = value(Keys::UpsAlarm);
    const QVariant monitorAlarms = value(Keys::MonitorAlarm);
    if (state.isValid()) {
        const uint controller = state.toUInt() & 0xFF;
        // A missing state word reads as 0, so its bits count as not set and the states rest on the
        // controller alone; path stays unknown.
        const quint64 word = upsState.toULongLong();
        made.fresh = true;
        made.controllerState = controller;
        made.onBattery = UnitStatus::IsOnBattery(controller);
        made.outputOn = UnitStatus::IsOutputOn(controller);
        made.onBypass = UnitStatus::IsOnBypass(controller, word);
        made.inverterOn = UnitStatus::IsInverterOn(word);
        made.charging = UnitStatus::IsCharging(controller, word);
        made.testing = UnitStatus::IsTesting(controller, word);
        if (upsState.isValid())
            made.path = UnitStatus::PathOf(word);
    }
    // One alarm word alone would pass for a unit without alarms from the other source, so both are
    // needed.
    if (upsAlarms.isValid() && monitorAlarms.isValid()) {
        made.alarmsKnown = true;
        made.alarms = UnitStatus::Alarms(upsAlarms.toULongLong(), quint16(monitorAlarms.toUInt()));
        // The clock only when there is an alarm to date: local time costs a time zone look-up each reading.
        const QDateTime seen = made.alarms.isEmpty() ? QDateTime() : QDateTime::currentDateTime();
        for (UnitAlarm &alarm : made.alarms) {
            // Alarms are equal by source and flag, so one that goes on keeps its first time. If
            // the previous reading lacked the alarm words, it is dated anew.
            const auto earlier = std::find(before.alarms.cbegin(), before.alarms.cend(), alarm);
            alarm.since = before.alarmsKnown && earlier != before.alarms.cend() ? earlier->since : seen;
        }
    }
    part = &measured;
    made.chargePercent = integer(Keys::ChargeLevel);
    const std::optional<int> minutes = integer(Keys::BackupTime);
    if (minutes)
        made.runtimeSeconds = *minutes * 60;
    for (int phase = 0; phase < 3; ++phase) {
        made.inputVolts[phase] = number(Keys::InVoltageA + phase);
        made.outputVolts[phase] = number(Keys::OutVoltageA + phase);
        made.loadPercent[phase] = integer(Keys::OutLoadA + phase);
    }
    made.outputHertz = number(Keys::OutFrequency);
    const std::optional<double> positive = number(Keys::PositiveVoltage);
    const std::optional<double> negative = number(Keys::NegativeVoltage);
    if (positive && negative)
        made.batteryVolts = *positive + *negative;
    // Charge, back-up time or the two alarm words are enough for a fresh status without a
    // controller state; voltages, loads or frequency alone are not.
    if (!made.fresh && (made.batteryKnown() || made.alarmsKnown))
        made.fresh = true;

    judgeBattery(unit, made);
    // testing is false when the controller state is missing, which followTest() would take for the
    // end of a running test.
    if (made.controllerState)
        followTest(unit, made, before);
    made.ageMs = made.fresh ? now - oldest : -1;
    unit.status = made;
    unit.madeAt = made.fresh ? now : -1;
    unit.statedAt = made.fresh ? stated : -1;
    unit.measuredAt = made.fresh ? measured : -1;
}

// Low battery sets at once and clears with a margin, so a value hovering at the threshold does not
// flip it. With a low charge of 30 and a margin of 5, 29 sets it, 32 keeps it and 35 clears it.
// Without charge and time the unit's memory is left as it is.
void UnitStatusBoard::judgeBattery(Unit &unit, UnitStatus &status) const
{
    if (!status.batteryKnown())
        return;
    const std::optional<int> charge = status.chargePercent;
    const std::optional<int> minutes =
        status.runtimeSeconds ? std::optional<int>(*status.runtimeSeconds / 60) : std::nullopt;
    const bool chargeLow = charge && *charge < m_lowCharge;
    const bool timeLow = minutes && *minutes < m_lowBackupTime;
    if (!unit.lowBattery && (chargeLow || timeLow)) {
        unit.lowBattery = true;
    } else if (unit.lowBattery) {
        // One low value is enough to set it, but both must be good to clear it; a value that is
        // absent does not hold it back.
        const bool chargeGood = !charge || *charge >= m_lowCharge + ChargeHysteresis;
        const bool timeGood = !minutes || *minutes >= m_lowBackupTime + BackupTimeHysteresis;
        if (chargeGood && timeGood)
            unit.lowBattery = false;
    }
    status.lowBattery = unit.lowBattery;
}

// Follows a test by comparing each reading with the one before: testing now but not before starts
// one, testing no longer ends it. With neither, the result carried over stands.
void UnitStatusBoard::followTest(Unit &unit, UnitStatus &status, const UnitStatus &before)
{
    // Read only when a test starts or ends: local time costs a time zone look-up.
    const auto now = [] { return QDateTime::currentDateTime(); };
    if (status.testing) {
        if (before.test != UnitStatus::Test::InProgress) {
            status.test = UnitStatus::Test::InProgress;
            status.testStarted = now();
            status.testEnded = QDateTime();
            status.testAlarms.clear();
            unit.alarmDuringTest = false;
            unit.stopAccepted = false;
        }
        // Held until the test ends: an alarm seen in just one reading of the test still decides
        // the result.
        unit.alarmDuringTest = unit.alarmDuringTest || status.hasAlarm();
        for (const QString &alarm : status.alarmIdentifiers()) {
            if (!status.testAlarms.contains(alarm))
                status.testAlarms << alarm;
        }
        return;
    }
    if (before.test != UnitStatus::Test::InProgress)
        return;
    // An accepted stop outweighs alarms: a test broken off has no result to judge.
    status.test = unit.stopAccepted       ? UnitStatus::Test::Stopped
                  : unit.alarmDuringTest ? UnitStatus::Test::EndedWithAlarm
                                         : UnitStatus::Test::Passed;
    unit.stopAccepted = false;
    status.testEnded = now();
}

void UnitStatusBoard::followCommands(const CommandRunner *commands)
{
    connect(commands, &CommandRunner::accepted, this, [this](int address, CommandRunner::Command command) {
        if (command == CommandRunner::Command::StopBatteryTest)
            onTestStopAccepted(address);
    });
}

void UnitStatusBoard::onTestStopAccepted(int address)
{
    const auto found = m_units.find(address);
    if (found != m_units.end() && found->status.test == UnitStatus::Test::InProgress)
        found->stopAccepted = true;
}

void UnitStatusBoard::onPingEnded(int address, bool answered)
{
    Unit &unit = m_units[address];
    const UnitStatus::Link before = linkOf(unit);
    if (answered) {
        unit.missedTicks = 0;
    } else if (m_bus == Bus::Open) {
        // Were SilentTicks 3, two misses would leave the unit answering and the third make it
        // silent, dated from the first. Misses are counted only while the bus is open.
        if (unit.missedTicks++ == 0)
            unit.status.silentSince = QDateTime::currentDateTime();
    }
    if (linkOf(unit) != before)
        emit statusUpdated(address, status(address));
}

void UnitStatusBoard::setBus(Bus bus)
{
    if (bus == m_bus)
        return;
    m_bus = bus;
    // Silence on a bus that was not there says nothing about the units.
    for (Unit &unit : m_units)
        unit.missedTicks = 0;
    emit busChanged(bus);
    // The addresses are copied first, so a listener that adds a unit does not disturb the loop.
    const QList<int> addresses = m_units.keys();
    for (int address : addresses)
        emit statusUpdated(address, status(address));
}
