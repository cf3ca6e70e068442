#include "SimBattery.h"

#include <QtTest>

// The simulator's ageing battery: Peukert's run-time, fade and a failing cell, a discharge that empties it in
// the run-time it promised, the unit's own over-estimate of a worn string, and the sag under load.
class TstSimBattery : public QObject
{
    Q_OBJECT

private slots:
    void runtimeFollowsLoadAndCapacity_data();
    void runtimeFollowsLoadAndCapacity();
    void dischargeEmptiesItInItsRuntime();
    void wornStringSagsMore();
};

void TstSimBattery::runtimeFollowsLoadAndCapacity_data()
{
    QTest::addColumn<double>("fade");
    QTest::addColumn<double>("cellFailure");
    QTest::addColumn<double>("months");
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<double>("health");
    // 10 min at full load, (1/L)^1.2 longer at a lower one.
    QTest::newRow("new, full load") << 0.0 << 0.0 << 0.0 << 1.0 << 10.0 << 1.0;
    QTest::newRow("new, 40 %") << 0.0 << 0.0 << 0.0 << 0.4 << 10.0 * std::pow(2.5, 1.2) << 1.0;
    QTest::newRow("2 % a month, a year on") << 0.02 << 0.0 << 12.0 << 1.0 << 7.6 << 0.76;
    QTest::newRow("cell failed after 6 months, at 7") << 0.0 << 6.0 << 7.0 << 1.0 << 7.0 << 0.7;
    QTest::newRow("before the cell fails") << 0.0 << 6.0 << 5.0 << 1.0 << 10.0 << 1.0;
    QTest::newRow("worn out: a floor") << 0.1 << 0.0 << 20.0 << 1.0 << 0.2 << 0.02;
}

void TstSimBattery::runtimeFollowsLoadAndCapacity()
{
    QFETCH(double, fade);
    QFETCH(double, cellFailure);
    QFETCH(double, months);
    QFETCH(double, load);
    QFETCH(double, minutes);
    QFETCH(double, health);
    SimBattery::Ageing ageing;
    ageing.fadePerMonth = fade;
    ageing.cellFailureMonth = cellFailure;
    ageing.monthSeconds = 100;
    const SimBattery battery(ageing);
    const double age = months * ageing.monthSeconds;
    QVERIFY(qAbs(battery.health(age) - health) < 1e-9);
    QVERIFY2(qAbs(battery.runtimeMinutes(age, load) - minutes) < 1e-6,
             qPrintable(QString::number(battery.runtimeMinutes(age, load))));
    // The unit knows the rated capacity only.
    QVERIFY(qAbs(battery.predictedMinutes(load) - minutes / health) < 1e-6);
}

void TstSimBattery::dischargeEmptiesItInItsRuntime()
{
    SimBattery::Ageing ageing;
    ageing.fadePerMonth = 0.02;
    ageing.monthSeconds = 1000;
    ageing.speed = 60;
    SimBattery battery(ageing);
    const double age = 12000; // a year on: 76 %
    const double promised = battery.runtimeMinutes(age, 0.5);
    // A real second holds a simulated minute: the run-time in minutes is as many seconds.
    double elapsed = 0;
    while (battery.charge() > 0 && elapsed < 1000) {
        battery.advance(0.1, age, true, 0.5);
        elapsed += 0.1;
    }
    QVERIFY2(qAbs(elapsed - promised) < 0.2, qPrintable(QStringLiteral("%1 %2").arg(elapsed).arg(promised)));
    // Back on mains it recharges in eight hours: half of them (in real seconds, a minute each) half-way.
    battery.advance(SimBattery::RechargeMinutes / 2, age, false, 0.5);
    QVERIFY(qAbs(battery.charge() - 0.5) < 1e-9);
}

void TstSimBattery::wornStringSagsMore()
{
    SimBattery::Ageing ageing;
    ageing.fadePerMonth = 0.05;
    ageing.monthSeconds = 1;
    const SimBattery battery(ageing);
    QCOMPARE(battery.blockVolts(0, false, 0.4), 13.6);
    const double fresh = battery.blockVolts(0, true, 0.4);
    const double worn = battery.blockVolts(10, true, 0.4);
    QVERIFY(fresh < 13.0 && fresh > 12.0);
    QVERIFY2(worn < fresh - 0.3, qPrintable(QStringLiteral("%1 %2").arg(worn).arg(fresh)));
}

QTEST_GUILESS_MAIN(TstSimBattery)
#include "tst_SimBattery.moc"
