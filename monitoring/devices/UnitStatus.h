#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

// One active alarm of a unit. The UPS and its battery monitor have alarms of the same name
// ("BatteryUnderVoltage"); the source tells them apart wherever an alarm is named.
struct UnitAlarm
{
    enum class Source { Ups, Monitor };

    Source source = Source::Ups;
    // The vocabulary's identifier, "FanFault".
    QString identifier;
    // The alarm's bit in its word.
    quint64 flag = 0;
    // When the program first saw it active in this run.
    QDateTime since;

    // "ups" or "monitor", as labels and keys name the source.
    static QString SourceName(Source source);
    // The identifier, with the monitor's marked: "FanFault", "Monitor.BatteryUnderVoltage".
    QString qualifiedIdentifier() const;
    bool operator==(const UnitAlarm &other) const { return source == other.source && flag == other.flag; }
};

// What is known of one unit, made once from one reading and read by every view and service: the bus's and
// the unit's link, and the states, measurements and alarms of the reading in the units consumers need. While
// the reading is not fresh every value is absent, never an older one shown as current.
class UnitStatus
{
public:
    enum class Link { NotConnected, Answering, Silent };
    // The last battery test of this run: under way, ended without an alarm, ended with one (the unit tells no
    // result of its own), or stopped by a command before its end.
    enum class Test { None, InProgress, Passed, EndedWithAlarm, Stopped };

    // The power path as the unit's state word tells it, switch by switch: what the mimic draws.
    struct PowerPath
    {
        // The state word was read; every other member is false without it.
        bool known = false;
        bool mainsPresent = false;
        bool inputSwitchClosed = false;
        bool rectifierOn = false;
        bool bypassSupplies = false;
        bool inverterSupplies = false;
        bool batteryCharging = false;
        bool batteryTest = false;
    };

    Link link = Link::NotConnected;
    // Network UPS Tools' FSD: set by a primary for the unit, whatever its readings.
    bool forcedShutdown = false;
    // The unit's settings as last read (configuration, not readings: no freshness): its system voltage and
    // output frequency, and whether its audible alarm is blocked (UserSettings bit 12).
    std::optional<int> nominalVolts;
    std::optional<int> nominalHertz;
    std::optional<bool> audibleAlarmBlocked;
    static constexpr uint AudibleAlarmBlockedBit = 1u << 12;
    // Link::Silent only: since when the unit has not answered.
    QDateTime silentSince;

    // The values below belong to a reading of the last few polling ticks; when false all are absent.
    bool fresh = false;
    // How old the reading is, in milliseconds; -1 without one.
    qint64 ageMs = -1;
    std::optional<uint> controllerState;
    bool onBattery = false;
    bool onBypass = false;
    bool outputOn = false;
    bool inverterOn = false;
    bool charging = false;
    PowerPath path;
    // By the one rule: the charge or the back-up time under its threshold, and not yet back above it with the
    // margin. The unit's own "BatteryLowPrewarning" is an alarm, not this: units raise it as soon as they run on
    // battery, and a low battery on battery is what shuts servers down.
    bool lowBattery = false;
    bool testing = false;
    std::optional<int> chargePercent;
    std::optional<int> runtimeSeconds;
    std::array<std::optional<double>, 3> inputVolts;
    std::array<std::optional<double>, 3> outputVolts;
    std::optional<double> outputHertz;
    std::array<std::optional<int>, 3> loadPercent;
    // Positive and negative string together.
    std::optional<double> batteryVolts;
    // Both alarm words were read; alarms is meaningful only then.
    bool alarmsKnown = false;
    QVector<UnitAlarm> alarms;
    Test test = Test::None;
    // When the test began, and when it ended.
    QDateTime testStarted;
    QDateTime testEnded;
    // The alarms seen while the last test ran, qualified: the readings' reason for one that did not pass.
    QStringList testAlarms;

    // The battery as its discharge records and the test schedule tell it: not of a reading, so kept while stale.
    struct Battery
    {
        // State of health, a share of the rated capacity, and its standard error; absent while not known.
        std::optional<double> health;
        double healthError = 0;
        // When health is predicted to fall under 80 %; invalid while it does not fall.
        QDate replaceBy;
        // The next scheduled test; invalid when none is scheduled.
        QDateTime nextTest;
        // The last test the records hold, of any run: its outcome in testResult()'s words, its end, its volt drop.
        QString lastTestResult;
        QDateTime lastTestEnded;
        std::optional<double> lastTestDrop;
    };
    Battery battery;

    bool hasAlarm() const { return !alarms.isEmpty(); }
    // The reading holds what low battery is judged on: the charge or the back-up time.
    bool batteryKnown() const { return chargePercent || runtimeSeconds; }
    // Answering and not in order: an alarm, or its output off.
    bool needsAttention() const { return hasAlarm() || (controllerState && !outputOn); }
    bool hasAlarm(UnitAlarm::Source source, const QString &identifier) const;
    // The defined alarms of one source as their word's bits.
    quint64 alarmWord(UnitAlarm::Source source) const;
    // The alarms' qualified identifiers, UPS alarms first, lowest bit first.
    QStringList alarmIdentifiers() const;
    // The status as Network UPS Tools flags ("OL CHRG"); empty without a fresh state.
    // The mains frequency. The units do not measure it apart: while on mains with the inverter in step (no
    // mains-frequency or synchronisation alarm), or on the bypass, the output frequency is the mains'; unknown
    // otherwise.
    std::optional<double> inputHertz() const;
    // An overload alarm of the unit or of its parallel system.
    bool isOverloaded() const;
    // The last test of this run ended with an alarm, or the battery monitor reports the battery faulty.
    bool needsBatteryReplaced() const;
    // The last test as Network UPS Tools words it ("Done and passed"): of this run, else the records' last;
    // empty when none is known.
    QString testResult() const;
    // When that test ended (or began, while it runs); invalid when none is known.
    QDateTime testDate() const;
    QStringList nutFlags() const;
    // Every flag nutFlags() may give.
    static QStringList AllNutFlags();

    // The rules that turn the unit's words into states, each written once.
    static bool IsOnBattery(uint controllerState);
    static bool IsOutputOn(uint controllerState);
    static bool IsOnBypass(uint controllerState, quint64 upsState);
    static bool IsInverterOn(quint64 upsState);
    static bool IsCharging(uint controllerState, quint64 upsState);
    static bool IsTesting(uint controllerState, quint64 upsState);
    static PowerPath PathOf(quint64 upsState);
    // The defined alarms set in the words, UPS alarms first, lowest bit first, without their times.
    static QVector<UnitAlarm> Alarms(quint64 upsAlarms, quint16 monitorAlarms);
};

Q_DECLARE_METATYPE(UnitStatus)
