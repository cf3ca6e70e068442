/*
 * Builds UPS-MIB object tables from hand-filled Unit values and checks what is found in them by
 * OID. Each test takes its own copy of a fully read unit, resets or adds the fields it is about,
 * and constructs the table from that copy. It then asks for an exact OID, where a null result
 * means the object is not served, or for the next object after one, as an SNMP walk does. The
 * choice of output source and battery status is also checked directly, from rows of data. No state
 * is shared between tests, so they don't depend on their order.
 */
#include "snmp/UpsMibObjects.h"

#include <QtTest>

using Oid = UpsMibObjects::Oid;
using Type = UpsMibObjects::Value::Type;

namespace {

Oid mib(std::initializer_list<unsigned long> suffix)
{
    Oid oid = UpsMibObjects::Root();
    oid.insert(oid.end(), suffix);
    return oid;
}

// A unit running on its inverter with no alarms and no test. Input frequency, bypass readings and
// nominal values are left unset on purpose: basicCompliance checks that such a unit serves no
// bypass voltage or input frequency, so filling them in here would break it.
UpsMibObjects::Unit fullUnit()
{
    UpsMibObjects::Unit unit;
    unit.manufacturer = QStringLiteral("Mirrox");
    unit.model = QStringLiteral("PX-10");
    unit.name = QStringLiteral("Hall");
    unit.agentVersion = QStringLiteral("Vantrel 1.0.4");
    unit.controllerState = 4;
    unit.outputSource = 3;
    unit.lowBatteryMinutes = 5;
    unit.secondsOnBattery = 0;
    unit.minutesRemaining = 60;
    unit.chargePercent = 100;
    unit.batteryVolts = 13.6;
    unit.inputLineBads = 2;
    unit.inputVolts[0] = 230.4;
    unit.inputVolts[1] = 229.6;
    unit.inputVolts[2] = 231.5;
    unit.outputHertz = 50.0;
    for (int line = 0; line < 3; ++line) {
        unit.outputVolts[line] = 230.0;
        // Loads of 40, 41 and 42 differ by line, so a mixed-up line index shows.
        unit.loadPercent[line] = 40 + line;
    }
    return unit;
}

} // namespace

// A unit's UPS-MIB objects as an agent serves them: scaling, types, OID order, and nothing for what is not fresh.
class TstUpsMibObjects : public QObject
{
    Q_OBJECT

private slots:
    void valuesAndScaling();
    // QtTest pairs this with outputSource by the _data suffix and runs the test once for each row;
    // rename both together.
    void outputSource_data();
    void outputSource();
    void staleReadingsAreNotServed();
    void walkOrder();
    void alarmTable();
    void lastTest();
    void batteryStatusByRunTime_data();
    void batteryStatusByRunTime();
    void basicCompliance();
    void lostUnitKeepsItsAlarmTable();
};

void TstUpsMibObjects::valuesAndScaling()
{
    const UpsMibObjects objects(fullUnit());
    // Gives -1 for an object that is not served, so the comparison fails instead of dereferencing
    // null.
    const auto number = [&objects](std::initializer_list<unsigned long> suffix) {
        const UpsMibObjects::Value *value = objects.get(mib(suffix));
        return value ? value->number : -1;
    };
    QCOMPARE(objects.get(mib({1, 1, 1, 0}))->text, QByteArray("Mirrox"));
    QCOMPARE(objects.get(mib({1, 1, 5, 0}))->text, QByteArray("Hall"));
    QCOMPARE(number({1, 2, 1, 0}), 2LL);
    QCOMPARE(number({1, 2, 3, 0}), 60LL);
    QCOMPARE(number({1, 2, 4, 0}), 100LL);
    // Battery voltage is served in tenths: 13.6 V becomes 136.
    QCOMPARE(number({1, 2, 5, 0}), 136LL);
    QCOMPARE(objects.get(mib({1, 3, 1, 0}))->type, Type::Counter);
    QCOMPARE(number({1, 3, 2, 0}), 3LL);
    // Input voltage is rounded to whole volts, not cut off: 230.4 gives 230, and 231.5 gives 232.
    QCOMPARE(number({1, 3, 3, 1, 3, 1}), 230LL);
    QCOMPARE(number({1, 3, 3, 1, 3, 3}), 232LL);
    QCOMPARE(number({1, 4, 1, 0}), 3LL);
    QCOMPARE(number({1, 4, 2, 0}), 500LL);
    QCOMPARE(number({1, 4, 4, 1, 5, 2}), 41LL);
    // No manufacturer entered, no firmware known: the empty string.
    UpsMibObjects::Unit bare = fullUnit();
    bare.manufacturer.clear();
    // An empty text is still served as an object, unlike a stale reading, for which get returns
    // null.
    QCOMPARE(UpsMibObjects(bare).get(mib({1, 1, 1, 0}))->text, QByteArray());
    QCOMPARE(UpsMibObjects(bare).get(mib({1, 1, 3, 0}))->text, QByteArray());
}

void TstUpsMibObjects::outputSource_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<quint64>("upsState");
    QTest::addColumn<int>("source");
    const quint64 bypassSupply = quint64(1) << 23;
    QTest::newRow("online") << 4u << quint64(0) << 3;
    QTest::newRow("battery") << 5u << quint64(0) << 5;
    QTest::newRow("battery test") << 6u << quint64(0) << 3;
    QTest::newRow("bypass") << 3u << quint64(0) << 4;
    QTest::newRow("service bypass") << 10u << quint64(0) << 4;
    // The same controller state 4 gives source 3 without the bypass bit and 4 with it. In the next
    // row the bit changes nothing, because state 2 has no output at all.
    QTest::newRow("online, supplied by bypass") << 4u << bypassSupply << 4;
    QTest::newRow("no output") << 2u << bypassSupply << 2;
    QTest::newRow("emergency power off") << 9u << quint64(0) << 2;
    QTest::newRow("starting") << 0u << quint64(0) << 1;
}

void TstUpsMibObjects::outputSource()
{
    QFETCH(uint, state);
    QFETCH(quint64, upsState);
    QFETCH(int, source);
    UnitStatus status;
    status.controllerState = state;
    // The flags come from UnitStatus's own rules, so each row checks those rules together with the
    // mapping to a source number.
    status.outputOn = UnitStatus::IsOutputOn(state);
    status.onBypass = UnitStatus::IsOnBypass(state, upsState);
    status.onBattery = UnitStatus::IsOnBattery(state);
    QCOMPARE(UpsMibObjects::OutputSource(status), source);
}

void TstUpsMibObjects::staleReadingsAreNotServed()
{
    UpsMibObjects::Unit unit = fullUnit();
    // Without a controller state the output source, battery status and alarm count all disappear,
    // although outputSource itself is still set to 3.
    unit.controllerState.reset();
    unit.inputVolts[1].reset();
    unit.chargePercent.reset();
    const UpsMibObjects objects(unit);
    QVERIFY(!objects.get(mib({1, 4, 1, 0})));
    QVERIFY(!objects.get(mib({1, 2, 1, 0})));
    QVERIFY(!objects.get(mib({1, 2, 4, 0})));
    QVERIFY(!objects.get(mib({1, 3, 3, 1, 3, 2})));
    QVERIFY(objects.get(mib({1, 3, 3, 1, 3, 3})));
    QVERIFY(!objects.get(mib({1, 6, 1, 0})));
}

void TstUpsMibObjects::walkOrder()
{
    const UpsMibObjects objects(fullUnit());
    // The system group first, then UPS-MIB.
    Oid at = {1, 3, 6, 1, 2, 1};
    Oid found;
    std::vector<Oid> walked;
    // The search is strictly after the given OID, so feeding each result back in visits every
    // object once and ends on null. The check that each OID is greater also stops the test if the
    // walk fails to advance.
    while (const UpsMibObjects::Value *value = objects.next(at, &found)) {
        Q_UNUSED(value)
        QVERIFY(found > at);
        walked.push_back(found);
        at = found;
    }
    QCOMPARE(walked.size(), objects.objects().size());
    // Column by column in a table: every line's index before any line's voltage.
    const auto position = [&walked](const Oid &oid) { return std::find(walked.begin(), walked.end(), oid) - walked.begin(); };
    QVERIFY(position(mib({1, 3, 3, 1, 1, 3})) < position(mib({1, 3, 3, 1, 3, 1})));
    QVERIFY(walked.front() == Oid({1, 3, 6, 1, 2, 1, 1, 1, 0}));
    // From before the MIB, the first object is the manufacturer.
    QVERIFY(objects.next({1, 3, 6, 1, 2, 1, 2}, &found));
    QVERIFY(found == mib({1, 1, 1, 0}));
    QCOMPARE(objects.get({1, 3, 6, 1, 2, 1, 1, 5, 0})->text, QByteArray("Hall"));
    QVERIFY(objects.get({1, 3, 6, 1, 2, 1, 1, 2, 0})->oid == UpsMibObjects::Root());
}

void TstUpsMibObjects::alarmTable()
{
    UpsMibObjects::Unit unit = fullUnit();
    // Rows keep the numbers they were given: an earlier alarm that ended leaves a hole.
    unit.alarms = {{2, UpsMibObjects::OnBattery, 1200}, {5, UpsMibObjects::FanFailure, 3400}};
    const UpsMibObjects objects(unit);
    // The count is the number of rows, 2 here, not the highest row number, 5.
    QCOMPARE(objects.get(mib({1, 6, 1, 0}))->number, 2LL);
    QCOMPARE(objects.get(mib({1, 6, 1, 0}))->type, Type::Gauge);
    QVERIFY(!objects.get(mib({1, 6, 2, 1, 1, 1})));
    QCOMPARE(objects.get(mib({1, 6, 2, 1, 1, 5}))->number, 5LL);
    // An alarm is described by an OID below {1, 6, 3}, not by a number: 2 for on battery, 16 for a
    // fan failure.
    QVERIFY(objects.get(mib({1, 6, 2, 1, 2, 2}))->oid == mib({1, 6, 3, 2}));
    QVERIFY(objects.get(mib({1, 6, 2, 1, 2, 5}))->oid == mib({1, 6, 3, 16}));
    QCOMPARE(objects.get(mib({1, 6, 2, 1, 3, 5}))->number, 3400LL);
    QCOMPARE(objects.get(mib({1, 6, 2, 1, 3, 5}))->type, Type::TimeTicks);
}

void TstUpsMibObjects::lastTest()
{
    UpsMibObjects::Unit unit = fullUnit();
    const UpsMibObjects none(unit);
    QVERIFY(none.get(mib({1, 7, 1, 0}))->oid == UpsMibObjects::TestOid(UpsMibObjects::NoTestsInitiated));
    QCOMPARE(none.get(mib({1, 7, 3, 0}))->number, 6LL);
    // Start time and elapsed time are in hundredths of a second and are served unchanged as 500
    // and 1500.
    unit.test = {UpsMibObjects::TestResult::InProgress, 500, 1500, QStringLiteral("Battery test in progress")};
    const UpsMibObjects running(unit);
    QVERIFY(running.get(mib({1, 7, 1, 0}))->oid == UpsMibObjects::TestOid(UpsMibObjects::QuickBatteryTest));
    QCOMPARE(running.get(mib({1, 7, 3, 0}))->number, 5LL);
    QCOMPARE(running.get(mib({1, 7, 5, 0}))->number, 500LL);
    QCOMPARE(running.get(mib({1, 7, 6, 0}))->number, 1500LL);
    unit.lowBatteryMinutes.reset();
    QVERIFY(!UpsMibObjects(unit).get(mib({1, 9, 7, 0})));
    unit.lowBatteryMinutes = 5;
    QCOMPARE(UpsMibObjects(unit).get(mib({1, 9, 7, 0}))->number, 5LL);
}

void TstUpsMibObjects::batteryStatusByRunTime_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("status");
    // However low the charge: the RFC counts the run-time against upsConfigLowBattTime.
    QTest::newRow("12 min left, 5 min threshold") << 12 << 5 << 2;
    QTest::newRow("at the threshold") << 5 << 5 << 3;
    QTest::newRow("below") << 2 << 5 << 3;
    // A negative number of minutes stands for a reading that is missing; the test turns it into an
    // unset value, and the status becomes 1, unknown.
    QTest::newRow("run-time not read") << -1 << 5 << 1;
}

void TstUpsMibObjects::batteryStatusByRunTime()
{
    QFETCH(int, minutes);
    QFETCH(int, threshold);
    QFETCH(int, status);
    UpsMibObjects::Unit unit = fullUnit();
    // A charge of 10 percent is kept in every row to show that it does not affect the status: 12
    // minutes against a threshold of 5 still gives 2.
    unit.chargePercent = 10;
    unit.lowBatteryMinutes = threshold;
    if (minutes < 0)
        unit.minutesRemaining.reset();
    else
        unit.minutesRemaining = minutes;
    QCOMPARE(UpsMibObjects::BatteryStatus(unit), status);
    QCOMPARE(UpsMibObjects(unit).get(mib({1, 2, 1, 0}))->number, (long long)status);
}

void TstUpsMibObjects::basicCompliance()
{
    // A unit on its bypass with an alarm: every object of the compliance it can back, with the RFC's syntax.
    UpsMibObjects::Unit unit = fullUnit();
    unit.outputSource = 4;
    unit.inputHertz = 50.0;
    unit.bypassHertz = 50.0;
    for (int line = 0; line < 3; ++line)
        unit.bypassVolts[line] = 231.0;
    unit.alarms = {{1, UpsMibObjects::OnBypass, 100}};
    unit.nominalVolts = 230;
    unit.nominalHertz = 50;
    unit.audibleAlarmBlocked = true;
    const UpsMibObjects objects(unit);
    // The units have no rating.
    const QStringList notBacked = {"upsConfigOutputVA", "upsConfigOutputPower"};
    QStringList missing;
    for (const UpsMibObjects::Compliance &object : UpsMibObjects::BasicCompliance()) {
        Oid found;
        const UpsMibObjects::Value *value = objects.next(object.oid, &found);
        // The next object may belong to a later part of the tree, so it counts only if its OID
        // extends the one asked for.
        const bool under = value && found.size() > object.oid.size()
                           && std::equal(object.oid.begin(), object.oid.end(), found.begin());
        if (!under) {
            missing << QLatin1String(object.name);
            continue;
        }
        QVERIFY2(value->type == object.type, object.name);
    }
    // Comparing whole lists catches both an object that went missing and one that is served
    // unexpectedly. The names must stand in the order of the compliance list.
    QCOMPARE(missing, notBacked);
    QCOMPARE(objects.get(mib({1, 5, 2, 0}))->number, 3LL);
    QCOMPARE(objects.get(mib({1, 5, 1, 0}))->number, 500LL);
    QCOMPARE(objects.get(mib({1, 3, 3, 1, 2, 1}))->number, 500LL);
    // Here -1 is a value really served, not the sign of a missing object.
    QCOMPARE(objects.get(mib({1, 8, 2, 0}))->number, -1LL);
    QCOMPARE(objects.get(mib({1, 9, 1, 0}))->number, 230LL);
    // Nominal frequency is scaled to tenths, 50 to 500, while nominal voltage stays in whole
    // volts.
    QCOMPARE(objects.get(mib({1, 9, 4, 0}))->number, 500LL);
    QCOMPARE(objects.get(mib({1, 9, 8, 0}))->number, 1LL);
    // On the inverter the bypass line is not measured: only its number of lines.
    const UpsMibObjects inverter(fullUnit());
    QVERIFY(inverter.get(mib({1, 5, 2, 0})));
    QVERIFY(!inverter.get(mib({1, 5, 1, 0})));
    QVERIFY(!inverter.get(mib({1, 5, 3, 1, 2, 1})));
    QVERIFY(!inverter.get(mib({1, 3, 3, 1, 2, 1})));
}

void TstUpsMibObjects::lostUnitKeepsItsAlarmTable()
{
    UpsMibObjects::Unit unit = fullUnit();
    unit.controllerState.reset();
    unit.minutesRemaining.reset();
    // This flag keeps the alarm table served without a controller state; in
    // staleReadingsAreNotServed, where it is not set, the alarm count is gone.
    unit.communicationsLost = true;
    unit.alarms = {{7, UpsMibObjects::CommunicationsLost, 900}};
    const UpsMibObjects objects(unit);
    QCOMPARE(objects.get(mib({1, 6, 1, 0}))->number, 1LL);
    QVERIFY(objects.get(mib({1, 6, 2, 1, 2, 7}))->oid == mib({1, 6, 3, 20}));
    QVERIFY(!objects.get(mib({1, 4, 1, 0})));
    QVERIFY(!objects.get(mib({1, 2, 1, 0})));
    QCOMPARE(objects.get(mib({1, 1, 5, 0}))->text, QByteArray("Hall"));
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstUpsMibObjects)
#include "tst_UpsMibObjects.moc"
