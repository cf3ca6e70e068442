/*
 * Checks the health estimate against invented discharges whose true health is known beforehand.
 * discharge() builds a record the way a unit would report it; the tests hand single records to
 * PointOf() and whole series to Of(), then compare the answer with the health put in. fits() runs
 * once for each row of fits_data() and takes its present moment from the last record, so the
 * outcome does not hang on the day of the run.
 */
#include "battery/BatteryHealth.h"

#include <QtTest>

#include <cmath>

// The health fit on tables of synthetic discharges.
class TstBatteryHealth : public QObject
{
    Q_OBJECT

private slots:
    void oneDischargeShowsItsCapacity();
    void fits_data();
    void fits();
    void newBatteryStartsAgain();

private:
    // A discharge of unit 1 on day, of depth points at a rate that shows health, the unit promising 30 minutes
    // for a full string; read as a unit tells it, every 5 s in whole percent, a value repeated until it changes.
    static DischargeLog::Record discharge(int day, int depth, double health, bool complete = true);
};

// Health shortens the time, not the depth. At depth 40 and health 0.9 the discharge lasts 1800 *
// 0.9 * 0.4 = 648 s, where a full string would take 720 s.
DischargeLog::Record TstBatteryHealth::discharge(int day, int depth, double health, bool complete)
{
    DischargeLog::Record record;
    record.unit = 1;
    record.start = QDateTime(QDate(2026, 1, 1).addDays(day), QTime(3, 0), Qt::UTC);
    record.predicted = 30;
    record.complete = complete;
    const double seconds = 30 * 60.0 * health * depth / 100.0;
    record.end = record.start.addSecs(qint64(seconds));
    // The limit of 5 s past the end gives one last sample exactly at the end: for 648 s the loop
    // reaches 650, which the minimum below cuts to 648.
    for (double at = 0; at < seconds + 5; at += 5) {
        const double t = std::min(at, seconds);
        // Rounded up, the charge stays at 100 until a whole percent is gone. The small subtraction
        // keeps a rounding error at the end, say 60.0000000001, from being read as 61.
        const int charge = int(std::ceil(100 - depth * t / seconds - 1e-9));
        record.samples.append({t, charge, 12.8 - 0.8 * t / seconds, int(std::lround(30 * charge / 100.0))});
    }
    return record;
}

void TstBatteryHealth::oneDischargeShowsItsCapacity()
{
    // Within what whole percents allow.
    QVERIFY(std::abs(BatteryHealth::PointOf(discharge(0, 40, 0.9))->health - 0.9) < 0.01);
    QVERIFY(std::abs(BatteryHealth::PointOf(discharge(0, 25, 0.6))->health - 0.6) < 0.01);
    // Depth 10 is too shallow to give a point. The incomplete record below gives none either,
    // although its depth of 40 is enough for a complete one.
    QVERIFY(!BatteryHealth::PointOf(discharge(0, 10, 0.9)));
    QVERIFY(!BatteryHealth::PointOf(discharge(0, 40, 0.9, false)));
}

// An invalid replaceBy stands for no date expected. Where known is false the last three columns
// are fillers, as fits() returns before it looks at them.
void TstBatteryHealth::fits_data()
{
    QTest::addColumn<QVector<DischargeLog::Record>>("records");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("health");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QDate>("replaceBy");
    QTest::newRow("healthy") << QVector<DischargeLog::Record>{discharge(0, 40, 1.0), discharge(30, 40, 1.0),
                                                              discharge(60, 40, 1.0)}
                             << true << 1.0 << 0.01 << QDate();
    // 2 points a month from 100 %: 80 % after ten months.
    QVector<DischargeLog::Record> fading;
    // The last of the four discharges, at month 3, has health 1.0 - 0.06 = 0.94, which is the
    // figure the row expects for that day.
    for (int month = 0; month < 4; ++month)
        fading << discharge(month * 30, 50, 1.0 - 0.02 * month);
    QTest::newRow("fading") << fading << true << 0.94 << 0.01 << QDate(2026, 1, 1).addDays(300);
    QVector<DischargeLog::Record> noisy;
    const double noise[] = {0.03, -0.02, 0.01, -0.03, 0.02, 0.0};
    for (int month = 0; month < 6; ++month)
        noisy << discharge(month * 30, 50, 1.0 - 0.02 * month + noise[month]);
    // The same slope over six months ends at 1.0 - 0.10 = 0.90. The scatter of up to 0.03 earns a
    // wider tolerance than the smooth rows have.
    QTest::newRow("noisy") << noisy << true << 0.9 << 0.03 << QDate(2026, 1, 1).addDays(300);
    // One discharge of depth 40 beside two shallow ones must not be enough for an estimate.
    QTest::newRow("too shallow") << QVector<DischargeLog::Record>{discharge(0, 10, 1.0), discharge(30, 15, 0.9),
                                                                  discharge(60, 40, 0.9)}
                                 << false << 0.0 << 0.0 << QDate();
}

void TstBatteryHealth::fits()
{
    QFETCH(QVector<DischargeLog::Record>, records);
    QFETCH(bool, known);
    QFETCH(double, health);
    QFETCH(double, tolerance);
    QFETCH(QDate, replaceBy);
    const QDateTime now = records.last().start;
    const BatteryHealth::Estimate estimate = BatteryHealth::Of(records, 1, QDate(), now);
    QCOMPARE(estimate.known, known);
    if (!known)
        return;
    QVERIFY2(std::abs(estimate.health - health) <= tolerance, qPrintable(QString::number(estimate.health)));
    QCOMPARE(estimate.replaceBy.has_value(), replaceBy.isValid());
    // The date extends a line far past its last point, where a small error in slope moves it by
    // weeks; hence 45 days either way.
    if (replaceBy.isValid())
        QVERIFY2(std::abs(estimate.replaceBy->daysTo(replaceBy)) <= 45, qPrintable(estimate.replaceBy->toString()));
    QVERIFY(estimate.uncertainty >= 0 && estimate.uncertainty < 0.05);
    // Another unit's discharges are not this one's.
    QVERIFY(!BatteryHealth::Of(records, 2, QDate(), now).known);
}

void TstBatteryHealth::newBatteryStartsAgain()
{
    const QVector<DischargeLog::Record> records = {discharge(0, 50, 0.7), discharge(30, 50, 0.68),
                                                   discharge(100, 50, 1.0), discharge(130, 50, 0.99)};
    const QDateTime now = records.last().start;
    // Without the date the old string's discharges bend the line.
    const BatteryHealth::Estimate mixed = BatteryHealth::Of(records, 1, QDate(), now);
    QCOMPARE(mixed.points.size(), 4);
    QVERIFY(mixed.uncertainty > 0.05);
    // Replaced on day 90: only what came after counts.
    const BatteryHealth::Estimate fresh = BatteryHealth::Of(records, 1, QDate(2026, 1, 1).addDays(90), now);
    QVERIFY(fresh.known);
    QCOMPARE(fresh.points.size(), 2);
    // The two discharges left were made with 1.0 and 0.99, so any pull from the old 0.7 and 0.68
    // would push the estimate under this limit.
    QVERIFY(fresh.health > 0.98);
}

QTEST_GUILESS_MAIN(TstBatteryHealth)
#include "tst_BatteryHealth.moc"
