#include "battery/TestSchedule.h"

#include <QtTest>

// The schedule's rules on tables: when tests are due, and why one is skipped.
class TstTestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void nextDue_data();
    void nextDue();
    void skipReasons_data();
    void skipReasons();
    void textsBothWays_data();
    void textsBothWays();
};

void TstTestSchedule::nextDue_data()
{
    QTest::addColumn<QString>("recurrence");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("due");
    const auto at = [](int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    // December 2026: Tuesday the 1st; January 2027: Tuesday the 5th.
    QTest::newRow("monthly, this month still to come") << "monthly on tuesday at 10" << at(2026, 11, 20, 12)
                                                       << at(2026, 12, 1, 10);
    QTest::newRow("monthly, just past") << "monthly on tuesday at 10" << at(2026, 12, 1, 10) << at(2027, 1, 5, 10);
    QTest::newRow("quarterly") << "every 3 months on tuesday at 10" << at(2026, 12, 2, 0) << at(2027, 1, 5, 10);
    QTest::newRow("weekly") << "weekly on friday at 22" << at(2026, 12, 19, 12) << at(2026, 12, 25, 22);
    QTest::newRow("a restart between planned and run finds the same") << "weekly on friday at 22"
                                                                       << at(2026, 12, 25, 21, 59) << at(2026, 12, 25, 22);
}

void TstTestSchedule::nextDue()
{
    QFETCH(QString, recurrence);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, due);
    TestSchedule::Recurrence parsed;
    QVERIFY(TestSchedule::Parse(recurrence, &parsed));
    QCOMPARE(TestSchedule::NextDue(parsed, from), due);
}

void TstTestSchedule::skipReasons_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addColumn<int>("charge");
    QTest::addColumn<int>("mainsLostHoursAgo");
    QTest::addColumn<bool>("groupTesting");
    QTest::addColumn<QString>("reason");
    QTest::newRow("may run") << true << 100 << -1 << false << "";
    QTest::newRow("charge unknown") << true << -1 << -1 << false << "its charge is not known";
    QTest::newRow("silent") << false << 100 << -1 << false << "the unit does not answer";
    QTest::newRow("charge low") << true << 85 << -1 << false << "its charge is 85 %, under 90 %";
    QTest::newRow("mains lost yesterday") << true << 100 << 20 << false << "its mains were lost in the last 24 hours";
    QTest::newRow("mains lost two days ago") << true << 100 << 48 << false << "";
    QTest::newRow("staggered") << true << 100 << -1 << true << "another unit of its group is testing";
}

void TstTestSchedule::skipReasons()
{
    QFETCH(bool, answering);
    QFETCH(int, charge);
    QFETCH(int, mainsLostHoursAgo);
    QFETCH(bool, groupTesting);
    QFETCH(QString, reason);
    const QDateTime now(QDate(2026, 12, 1), QTime(10, 0));
    TestSchedule::UnitState unit;
    unit.answering = answering;
    if (charge >= 0)
        unit.charge = charge;
    if (mainsLostHoursAgo >= 0)
        unit.mainsLostAt = now.addSecs(-3600 * mainsLostHoursAgo);
    unit.groupTesting = groupTesting;
    QCOMPARE(TestSchedule::SkipReason(unit, now), reason);
    // The code logged agrees with the words.
    QCOMPARE(!TestSchedule::SkipOf(unit, now), reason.isEmpty());
}

void TstTestSchedule::textsBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("monthly") << "monthly on tuesday at 10" << true;
    QTest::newRow("every 2 weeks") << "every 2 weeks on sunday at 3" << true;
    QTest::newRow("no weekday") << "monthly on someday at 10" << false;
    QTest::newRow("hour out of range") << "weekly on monday at 25" << false;
    QTest::newRow("nonsense") << "whenever" << false;
}

void TstTestSchedule::textsBothWays()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    TestSchedule::Recurrence recurrence;
    QCOMPARE(TestSchedule::Parse(text, &recurrence), valid);
    if (valid)
        QCOMPARE(TestSchedule::Text(recurrence), text);
}

QTEST_GUILESS_MAIN(TstTestSchedule)
#include "tst_TestSchedule.moc"
