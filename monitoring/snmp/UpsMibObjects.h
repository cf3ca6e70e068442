#pragma once

#include "devices/UnitStatus.h"

#include "snmp/SnmpObjects.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <map>
#include <optional>
#include <vector>

// One unit's objects of the standard UPS-MIB (RFC 1628, 1.3.6.1.2.1.33), as an agent serves them: each object
// instance's full OID with its type and value, in OID order. Made from what was read of the unit; an object whose
// reading is not fresh is not there at all, so that a manager gets noSuchInstance rather than an old value.
class UpsMibObjects
{
public:
    using Oid = SnmpObjects::Oid;
    using Value = SnmpObjects::Value;

    // An active alarm: its row (kept while the alarm lasts), its well-known identifier under upsAlarm's
    // well-known alarms, and when it became active (hundredths of seconds of the agent's uptime).
    struct Alarm
    {
        unsigned long id = 0;
        unsigned long wellKnown = 0;
        long long since = 0;
    };

    // upsTestResultsSummary.
    enum class TestResult { DonePass = 1, DoneWarning = 2, DoneError = 3, Aborted = 4, InProgress = 5, NoTests = 6 };

    // The last battery test seen; times in hundredths of seconds of the agent's uptime.
    struct Test
    {
        TestResult result = TestResult::NoTests;
        long long started = 0;
        long long elapsed = 0;
        QString detail;
    };

    // What the objects are made from; an empty optional is a reading that is not fresh.
    struct Unit
    {
        QString manufacturer;
        QString model;
        QString name;
        QString attachedDevices;
        // Where the unit stands, as entered (sysLocation).
        QString location;
        QString agentVersion;
        std::optional<unsigned> controllerState;
        // The unit does not answer, or its bus is lost: only its alarm table (CommunicationsLost) says so.
        bool communicationsLost = false;
        // upsOutputSource, from the unit's status.
        int outputSource = 0;
        std::optional<long long> secondsOnBattery;
        std::optional<int> minutesRemaining;
        std::optional<int> chargePercent;
        std::optional<double> batteryVolts;
        long long inputLineBads = 0;
        std::optional<double> inputVolts[3];
        // The mains frequency, known only while the output follows it (see UpsMibSource).
        std::optional<double> inputHertz;
        std::optional<double> outputHertz;
        // The bypass line, known only while the output is supplied through it (its frequency and voltages are
        // then the output's).
        std::optional<double> bypassHertz;
        std::optional<double> bypassVolts[3];
        std::optional<double> outputVolts[3];
        std::optional<int> loadPercent[3];
        std::vector<Alarm> alarms;
        Test test;
        // upsConfigLowBattTime: the back-up time below which the battery counts as low.
        std::optional<int> lowBatteryMinutes;
        // From the unit's settings: its system voltage (nominal input and output), output frequency and whether
        // its audible alarm is blocked.
        std::optional<int> nominalVolts;
        std::optional<int> nominalHertz;
        std::optional<bool> audibleAlarmBlocked;

        bool operator==(const Unit &other) const;
        bool operator!=(const Unit &other) const { return !(*this == other); }
    };

    // The root of UPS-MIB and of its well-known alarms.
    static const Oid &Root();
    // The system group (RFC 3418), served in each unit's context too.
    static const Oid &SystemRoot();
    static Oid WellKnownAlarm(unsigned long number);

    // The OID of upsTestId's value for a test: noTestsInitiated(1), quickBatteryTest(4).
    static Oid TestOid(unsigned long number);
    static constexpr unsigned long NoTestsInitiated = 1;
    static constexpr unsigned long QuickBatteryTest = 4;

    // RFC 1628's well-known alarms used here.
    enum WellKnown : unsigned long {
        BatteryBad = 1,
        OnBattery = 2,
        LowBattery = 3,
        TemperatureBad = 5,
        InputBad = 6,
        OutputOverload = 8,
        OnBypass = 9,
        ChargerFailed = 13,
        // upsAlarmUpsOutputOff
        OutputOff = 14,
        FanFailure = 16,
        FuseFailure = 17,
        GeneralFault = 18,
        CommunicationsLost = 20,
        TestInProgress = 24,
    };

    // upsOutputSource: other(1), none(2), normal(3), bypass(4), battery(5); 0 without a fresh state.
    static int OutputSource(const UnitStatus &status);
    // upsBatteryStatus as the RFC defines it: batteryLow(3) when the run-time left is at most
    // upsConfigLowBattTime, batteryNormal(2) above it, unknown(1) without both; 0 without a fresh state.
    static int BatteryStatus(const Unit &unit);

    // RFC 1628's own OIDs of the objects in upsBasicCompliance (and the Bypass group), each with its syntax, for
    // checks and for managers' lists: "upsIdentName" and so on.
    struct Compliance
    {
        const char *name;
        Oid oid;
        Value::Type type;
    };
    static const std::vector<Compliance> &BasicCompliance();

    explicit UpsMibObjects(const Unit &unit);

    const SnmpObjects &objects() const { return m_objects; }
    const Value *get(const Oid &oid) const { return m_objects.get(oid); }
    const Value *next(const Oid &oid, Oid *found) const { return m_objects.next(oid, found); }

private:
    void add(const Oid &suffix, const Value &value);

    SnmpObjects m_objects;
};
