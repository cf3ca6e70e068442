#include "history/HistoryEnvelope.h"

#include "async/JobControl.h"
#include "modbus/KeyUtils.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>

using Column = HistoryEnvelope::Column;
using Request = HistoryEnvelope::Request;

namespace {

const qint64 Start = 1767225600; // 2026-01-01 00:00 UTC

struct Row
{
    qint64 time;
    int address;
    double inputA; // NaN: a value that could not be stored
};

} // namespace

Q_DECLARE_METATYPE(Row)

namespace {

// A log of rows with the L1 input voltage given and every other measurement plausible.
ParameterLogRecords makeLog(const QVector<Row> &rows)
{
    ParameterLogRecords log;
    for (const Row &row : rows) {
        ParameterLogRecord record;
        record.start(QDateTime::fromSecsSinceEpoch(row.time), quint8(row.address));
        for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
            record.setValue(key, 50);
        record.setValue(Keys::InVoltageA, std::isnan(row.inputA) ? -1.0 : row.inputA);
        const QByteArray bytes = record.toByteArray();
        log.appendBytes(bytes.constData(), 1);
    }
    return log;
}

// The envelope as the definition says it, row list by row list.
HistoryEnvelope::Units bruteForce(const QVector<Row> &rows, const Request &request)
{
    HistoryEnvelope::Units units;
    for (int address : request.addresses) {
        QVector<Row> mine;
        for (const Row &row : rows) {
            if (row.address == address && row.time >= request.from && row.time < request.to)
                mine << row;
        }
        QVector<Column> columns(request.columns);
        for (int c = 0; c < request.columns; ++c) {
            QVector<double> values;
            bool breakBefore = false;
            for (int i = 0; i < mine.size(); ++i) {
                const Row &row = mine[i];
                if (HistoryEnvelope::ColumnOf(request, row.time) != c || std::isnan(row.inputA))
                    continue;
                // The first value of the column: the line breaks when the unit's row just before it holds no
                // value or is too long ago.
                if (values.isEmpty() && i > 0)
                    breakBefore = std::isnan(mine[i - 1].inputA) || row.time - mine[i - 1].time > request.gap;
                values << std::round(row.inputA * 10) / 10;
            }
            if (values.isEmpty())
                continue;
            Column &column = columns[c];
            column.rows = values.size();
            column.minimum = *std::min_element(values.begin(), values.end());
            column.maximum = *std::max_element(values.begin(), values.end());
            column.mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
            column.breakBefore = breakBefore;
        }
        units.insert(address, columns);
    }
    return units;
}

void compare(const HistoryEnvelope::Units &got, const HistoryEnvelope::Units &expected)
{
    QCOMPARE(got.keys(), expected.keys());
    for (int address : expected.keys()) {
        for (int c = 0; c < expected[address].size(); ++c) {
            const Column &a = got[address][c];
            const Column &b = expected[address][c];
            const QString where = QStringLiteral("unit %1 column %2").arg(address).arg(c);
            QVERIFY2(a.rows == b.rows, qPrintable(where + QStringLiteral(": rows %1, not %2").arg(a.rows).arg(b.rows)));
            if (b.rows == 0)
                continue;
            QVERIFY2(qFuzzyCompare(a.minimum, b.minimum) && qFuzzyCompare(a.maximum, b.maximum), qPrintable(where));
            QVERIFY2(std::abs(a.mean - b.mean) < 1e-9, qPrintable(where));
            QVERIFY2(a.breakBefore == b.breakBefore, qPrintable(where + QStringLiteral(": break")));
        }
    }
}

} // namespace

// The envelope of a measurement over a range, against the definition computed the slow way.
class TstHistoryEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void againstBruteForce_data();
    void againstBruteForce();
    void cancelled();
    void typicalInterval();
};

void TstHistoryEnvelope::againstBruteForce_data()
{
    QTest::addColumn<QVector<Row>>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QVector<int>>("addresses");

    // A day at 48 s with one row's dip to 150 V: it survives in a column of a few hours.
    QVector<Row> dip;
    for (qint64 t = Start; t < Start + 86400; t += 48)
        dip << Row{t, 1, 230.0 + (t / 48) % 3};
    dip[1000].inputA = 150;
    QTest::newRow("dip in a wide column") << dip << 6 << QVector<int>{1};

    // Two hours of silence break the line; the hour around them is empty.
    QVector<Row> gap;
    for (qint64 t = Start; t < Start + 3 * 3600; t += 60) {
        if (t < Start + 3600 || t >= Start + 3 * 3600 - 600)
            gap << Row{t, 1, 228.5};
    }
    QTest::newRow("silence") << gap << 30 << QVector<int>{1};

    // A value that could not be stored is a gap, not a zero.
    QVector<Row> empty;
    for (qint64 t = Start; t < Start + 3600; t += 60)
        empty << Row{t, 1, (t - Start) / 60 == 20 ? qQNaN() : 231.0};
    QTest::newRow("empty cell") << empty << 60 << QVector<int>{1};

    // Units interleaved, one not asked for.
    QVector<Row> units;
    for (qint64 t = Start; t < Start + 7200; t += 30) {
        units << Row{t, 1, 220.0 + (t % 7)} << Row{t + 1, 3, 240.0 - (t % 5)} << Row{t + 2, 5, 100.0};
    }
    QTest::newRow("several units") << units << 17 << QVector<int>{1, 3};

    // Random logs: silences, unstored values and dips anywhere, at zooms from a few columns to more than rows.
    QRandomGenerator random(4711);
    for (int round = 0; round < 6; ++round) {
        QVector<Row> rows;
        qint64 t = Start;
        for (int i = 0; i < 400; ++i) {
            t += random.bounded(5) == 0 ? random.bounded(4000) : 48;
            const int address = 1 + 2 * random.bounded(2);
            const double value = random.bounded(20) == 0 ? qQNaN() : 200.0 + random.bounded(600) / 10.0;
            rows << Row{t, address, value};
        }
        const int columns = QVector<int>{3, 40, 400, 2000}[round % 4];
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(round))) << rows << columns << QVector<int>{1, 3};
    }
}

void TstHistoryEnvelope::againstBruteForce()
{
    QFETCH(QVector<Row>, rows);
    QFETCH(int, columns);
    QFETCH(QVector<int>, addresses);
    const ParameterLogRecords log = makeLog(rows);
    Request request;
    // A range that starts inside the log and ends past it.
    request.from = rows.first().time + 30;
    request.to = rows.last().time + 3600;
    request.columns = columns;
    request.valueColumn = 2;
    request.addresses = addresses;
    request.gap = 5 * 48;
    HistoryEnvelope::Units units;
    QVERIFY(HistoryEnvelope::Compute(log, request, &units));
    compare(units, bruteForce(rows, request));
    if (QByteArray(QTest::currentDataTag()) == "dip in a wide column") {
        const int column = HistoryEnvelope::ColumnOf(request, rows[1000].time);
        QCOMPARE(units[1][column].minimum, 150.0);
        QVERIFY(units[1][column].rows > 100 && units[1][column].mean > 229);
    }
}

void TstHistoryEnvelope::cancelled()
{
    QVector<Row> rows;
    for (qint64 t = Start; t < Start + 200000; t += 1)
        rows << Row{t, 1, 230.0};
    const ParameterLogRecords log = makeLog(rows);
    Request request{Start, Start + 200000, 100, 2, {1}, 60};
    HistoryEnvelope::Units units;
    JobControl cancelled;
    cancelled.cancel();
    QVERIFY(!HistoryEnvelope::Compute(log, request, &units, &cancelled));
    JobControl job;
    QVERIFY(HistoryEnvelope::Compute(log, request, &units, &job));
    QCOMPARE(units[1][0].rows, 2000);
    QCOMPARE(job.done(), 200000LL);
    QCOMPARE(job.total(), 200000LL);
}

void TstHistoryEnvelope::typicalInterval()
{
    // Unit 1 every 300 s with one long silence, unit 3 every 48 s: each unit's own spacing.
    QVector<Row> rows;
    for (qint64 t = Start; t < Start + 60000; t += 300)
        rows << Row{t, 1, 230.0};
    rows << Row{Start + 90000, 1, 230.0};
    for (qint64 t = Start + 100000; t < Start + 110000; t += 48)
        rows << Row{t, 3, 230.0};
    const ParameterLogRecords log = makeLog(rows);
    QCOMPARE(HistoryEnvelope::TypicalInterval(log, Start, {1}), 300LL);
    QCOMPARE(HistoryEnvelope::TypicalInterval(log, Start + 100000, {3}), 48LL);
    QCOMPARE(HistoryEnvelope::TypicalInterval(log, Start, {5}), 0LL);
}

QTEST_GUILESS_MAIN(TstHistoryEnvelope)
#include "tst_HistoryEnvelope.moc"
