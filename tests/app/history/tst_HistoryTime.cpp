/*
 * Checks the ticks of a time axis and the ranges a preset stands for, both in local time. Moments
 * are written as local ISO text, turned into seconds since the epoch, given to
 * HistoryTimeAxis::For or HistoryRange::Of, and the results are turned back into text to compare.
 * All of this depends on the zone initTestCase sets, which has to be in place before the first
 * conversion. Several cases cross the change to summer time on 29 March 2026, where a local day
 * has 23 hours.
 */
#include "history/HistoryRange.h"
#include "history/HistoryTimeAxis.h"

#include <QDateTime>
#include <QtTest>

#include <ctime>

namespace {

// The text carries no offset, so Qt reads it as local time: the same text gives other seconds in
// another zone.
qint64 local(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

// Time axis ticks in local time at zooms from seconds to years, and the ranges offered, across a change of the
// clocks.
class TstHistoryTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTicks_data();
    void roundTicks();
    void clocksChange();
    void ranges_data();
    void ranges();
};

void TstHistoryTime::initTestCase()
{
    // A zone with summer time, whatever the machine's.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; without it a zone already loaded could stay in use.
    tzset();
}

void TstHistoryTime::roundTicks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("firstTick");
    // The first tick is the first whole step at or after the start: from 10:00:07 with steps of 10
    // s that is 10:00:10.
    QTest::newRow("a minute") << "2026-06-01T10:00:07" << "2026-06-01T10:01:07" << qint64(10) << "hh:mm:ss"
                              << "2026-06-01T10:00:10";
    QTest::newRow("an hour") << "2026-06-01T10:03:00" << "2026-06-01T11:03:00" << qint64(600) << "hh:mm"
                             << "2026-06-01T10:10:00";
    // Three-hour ticks are counted from local midnight, so after 10:30 the first is 12:00, not
    // 13:30.
    QTest::newRow("a day") << "2026-06-01T10:30:00" << "2026-06-02T10:30:00" << qint64(3 * 3600) << "hh:mm"
                           << "2026-06-01T12:00:00";
    // Weekly ticks do not begin at the first midnight after the start, 4 June, but on Monday 8
    // June.
    QTest::newRow("a month") << "2026-06-03T10:30:00" << "2026-07-03T10:30:00" << qint64(7 * 86400) << "dd.MM"
                             << "2026-06-08T00:00:00";
    // The step is nominal, two months of 30 days; the ticks themselves fall on the first of a
    // month, whatever its length.
    QTest::newRow("a year") << "2026-02-10T00:00:00" << "2027-02-10T00:00:00" << qint64(2 * 30 * 86400)
                            << "MM.yyyy" << "2026-03-01T00:00:00";
    // Again a nominal step, of two 365-day years, while the ticks fall on 1 January: 2022, 2024
    // and so on, with leap days not shifting them.
    QTest::newRow("ten years") << "2020-02-10T00:00:00" << "2030-02-10T00:00:00" << qint64(2 * 365 * 86400)
                               << "yyyy" << "2022-01-01T00:00:00";
}

void TstHistoryTime::roundTicks()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qint64, step);
    QFETCH(QString, format);
    QFETCH(QString, firstTick);
    const HistoryTimeAxis::Ticks ticks = HistoryTimeAxis::For(local(from), local(to), 800);
    QCOMPARE(ticks.step, step);
    QCOMPARE(ticks.format, format);
    // Ends the test here on an empty list, before first() is called on it.
    QVERIFY(!ticks.times.isEmpty());
    QCOMPARE(QDateTime::fromSecsSinceEpoch(ticks.times.first()).toString(Qt::ISODate), firstTick);
    // Room for every label; in order; inside the range.
    QVERIFY(ticks.times.size() <= 800 / 90 + 1);
    // The integer division gives 8, so at most 9 ticks are allowed on a width of 800. Strictly
    // rising times also rule out the same tick twice.
    for (int i = 0; i < ticks.times.size(); ++i) {
        QVERIFY(ticks.times[i] >= local(from) && ticks.times[i] <= local(to));
        if (i > 0)
            QVERIFY(ticks.times[i] > ticks.times[i - 1]);
    }
}

void TstHistoryTime::clocksChange()
{
    // The last Sunday of March: 02:00 becomes 03:00. Hourly ticks stay on whole local hours, the skipped one
    // left out; daily ticks stay at local midnight across the change.
    const HistoryTimeAxis::Ticks hours =
        HistoryTimeAxis::For(local("2026-03-29T00:00:00"), local("2026-03-29T06:00:00"), 800);
    // From 00:00 to 06:00 by the clock is only five hours on this day, which gives six ticks with
    // both ends included.
    QCOMPARE(hours.step, qint64(3600));
    QStringList shown;
    for (qint64 time : hours.times)
        shown << QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("hh:mm"));
    QCOMPARE(shown, QStringList({"00:00", "01:00", "03:00", "04:00", "05:00", "06:00"}));

    const HistoryTimeAxis::Ticks days =
        HistoryTimeAxis::For(local("2026-03-26T00:00:00"), local("2026-04-02T00:00:00"), 800);
    // The step is nominal here too: adding 86400 s to midnight of 29 March would give 01:00 on the
    // 30th, and so the ticks cannot come from plain addition.
    QCOMPARE(days.step, qint64(86400));
    for (qint64 time : days.times)
        QCOMPARE(QDateTime::fromSecsSinceEpoch(time).time(), QTime(0, 0));
    // The midnights of 26 March to 2 April, with both ends of the range counted.
    QCOMPARE(days.times.size(), 8);
}

void TstHistoryTime::ranges_data()
{
    using Preset = HistoryRange::Preset;
    // Carried as an int, so the enum needs no metatype.
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Now: 31 March 2026, 12:00 local, after the clocks changed; the log from 2025-01-01 to 2026-03-31 11:59:59.
    QTest::newRow("hour") << int(Preset::LastHour) << "2026-03-31T11:00:00" << "2026-03-31T12:00:00";
    QTest::newRow("day") << int(Preset::LastDay) << "2026-03-30T12:00:00" << "2026-03-31T12:00:00";
    // Seven times 24 hours: across the change of the clocks that is 13:00 local.
    QTest::newRow("week") << int(Preset::LastWeek) << "2026-03-24T11:00:00" << "2026-03-31T12:00:00";
    // A calendar month back, not a number of days: February has no 31st, so its last day is taken,
    // at the same local hour although the clocks changed in between.
    QTest::newRow("month") << int(Preset::LastMonth) << "2026-02-28T12:00:00" << "2026-03-31T12:00:00";
    QTest::newRow("year") << int(Preset::LastYear) << "2025-03-31T12:00:00" << "2026-03-31T12:00:00";
    // Begins with the log's first record and ends one second after its last, so that this record
    // is inside.
    QTest::newRow("whole log") << int(Preset::All) << "2025-01-01T00:00:00" << "2026-03-31T12:00:00";
    // The later date is given first and the two are put in order. The end is the midnight after
    // the later day, so 28 and 29 March are both covered whole: 47 hours, as the 29th has 23.
    QTest::newRow("dates, either order") << int(Preset::Dates) << "2026-03-28T00:00:00" << "2026-03-30T00:00:00";
}

void TstHistoryTime::ranges()
{
    QFETCH(int, preset);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const qint64 now = local("2026-03-31T12:00:00");
    // All rows get the same log bounds and dates; the preset alone decides the result.
    const QPair<qint64, qint64> range =
        HistoryRange::Of(HistoryRange::Preset(preset), now, local("2025-01-01T00:00:00"), now - 1,
                         QDate(2026, 3, 29), QDate(2026, 3, 28));
    QCOMPARE(QDateTime::fromSecsSinceEpoch(range.first).toString(Qt::ISODate), from);
    QCOMPARE(QDateTime::fromSecsSinceEpoch(range.second).toString(Qt::ISODate), to);
    QVERIFY(!HistoryRange::Label(HistoryRange::Preset(preset)).isEmpty());
}

QTEST_GUILESS_MAIN(TstHistoryTime)
#include "tst_HistoryTime.moc"
