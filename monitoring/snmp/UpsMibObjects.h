#pragma once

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
    using Oid = std::vector<unsigned long>;

    struct Value
    {
        enum class Type { Integer, Gauge, Counter, TimeTicks, OctetString, ObjectId };
        Type type = Type::Integer;
        long long number = 0;
        QByteArray text;
        Oid oid;
    };

    // An active alarm: its well-known identifier under upsAlarm's well-known alarms, when it became active
    // (sysUpTime in hundredths of seconds).
    struct Alarm
    {
        unsigned long wellKnown = 0;
        long long since = 0;
    };

    // What the objects are made from; an empty optional is a reading that is not fresh.
    struct Unit
    {
        QString manufacturer;
        QString model;
        QString name;
        QString attachedDevices;
        QString agentVersion;
        std::optional<unsigned> controllerState;
        std::optional<bool> lowBattery;
        std::optional<long long> secondsOnBattery;
        std::optional<int> minutesRemaining;
        std::optional<int> chargePercent;
        std::optional<double> batteryVolts;
        long long inputLineBads = 0;
        std::optional<double> inputVolts[3];
        std::optional<double> outputHertz;
        std::optional<double> outputVolts[3];
        std::optional<int> loadPercent[3];
        std::vector<Alarm> alarms;
    };

    // The root of UPS-MIB and of its well-known alarms.
    static const Oid &Root();
    static Oid WellKnownAlarm(unsigned long number);

    // RFC 1628's well-known alarms used here.
    enum WellKnown : unsigned long {
        OnBattery = 2,
        LowBattery = 3,
        InputBad = 6,
        OutputOverload = 8,
        OnBypass = 9,
        FanFailure = 16,
        GeneralFault = 18,
        TestInProgress = 24,
    };

    // upsOutputSource: other(1), none(2), normal(3), bypass(4), battery(5).
    static int OutputSource(unsigned controllerState);

    explicit UpsMibObjects(const Unit &unit);

    const std::map<Oid, Value> &objects() const { return m_objects; }
    // The object at oid, or null.
    const Value *get(const Oid &oid) const;
    // The first object after oid in OID order, or null (with its OID in next).
    const Value *next(const Oid &oid, Oid *found) const;

private:
    void add(const Oid &suffix, const Value &value);

    std::map<Oid, Value> m_objects;
};
