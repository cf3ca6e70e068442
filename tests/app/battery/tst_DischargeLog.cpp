/*
 * Puts records through append() into a file in a temporary directory and takes them back with
 * Read(), or with load() and its signal. sample() makes the same record each time but for unit and
 * cause, so the tests can compare with plain numbers. One test also writes damaged lines behind
 * the log's back.
 */
#include "battery/DischargeLog.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The discharge log's file: records as written, a crash's partial line and a stranger's lines skipped, the tail of
// a long file read in a worker.
class TstDischargeLog : public QObject
{
    Q_OBJECT

private slots:
    void recordsComeBackAsWritten();
    void partialAndForeignLinesAreSkipped();
    void loadedInAWorker();

private:
    static DischargeLog::Record sample(int unit, DischargeLog::Cause cause);
};

// The gaps are deliberate: the third load and the last sample's final two values are absent, to
// show that absent comes back as absent and not as zero.
DischargeLog::Record TstDischargeLog::sample(int unit, DischargeLog::Cause cause)
{
    DischargeLog::Record record;
    record.unit = unit;
    record.start = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    record.end = record.start.addSecs(390);
    record.cause = cause;
    record.load = {38.25, 41.0, std::nullopt};
    record.predicted = 31;
    record.samples = {{0, 100, 13.1, 31}, {5.5, 99, 12.94, 30}, {390, 73, std::nullopt, std::nullopt}};
    return record;
}

void TstDischargeLog::recordsComeBackAsWritten()
{
    QTemporaryDir dir;
    DischargeLog log(dir.filePath(DischargeLog::FileName));
    QString error;
    QVERIFY(log.append(sample(3, DischargeLog::Cause::Outage), &error));
    QVERIFY(log.append(sample(4, DischargeLog::Cause::ScheduledTest), &error));
    const QVector<DischargeLog::Record> read = DischargeLog::Read(log.path());
    QCOMPARE(read.size(), 2);
    const DischargeLog::Record &first = read.at(0);
    QCOMPARE(first.unit, 3);
    QCOMPARE(first.start, sample(3, DischargeLog::Cause::Outage).start);
    QCOMPARE(first.end.toSecsSinceEpoch() - first.start.toSecsSinceEpoch(), 390);
    QCOMPARE(first.cause, DischargeLog::Cause::Outage);
    // Loads are stored with one decimal, so 38.25 comes back as 38.3; the volts below keep two, as
    // 12.94 shows.
    QCOMPARE(*first.load[0], 38.3);
    QVERIFY(!first.load[2]);
    QCOMPARE(*first.predicted, 31);
    QCOMPARE(first.samples.size(), 3);
    QCOMPARE(*first.samples.at(1).volts, 12.94);
    QVERIFY(!first.samples.at(2).volts);
    // From 100 percent in the first sample to 73 in the last.
    QCOMPARE(*first.depth(), 27);
    QCOMPARE(read.at(1).cause, DischargeLog::Cause::ScheduledTest);
    // One line a record, readable by anyone's JSON tools.
    QFile file(log.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 2);
    QVERIFY(!(QFile::permissions(log.path()) & QFileDevice::ReadOther));
}

void TstDischargeLog::partialAndForeignLinesAreSkipped()
{
    QTemporaryDir dir;
    DischargeLog log(dir.filePath(DischargeLog::FileName));
    QString error;
    QVERIFY(log.append(sample(3, DischargeLog::Cause::Test), &error));
    QFile file(log.path());
    QVERIFY(file.open(QIODevice::Append));
    // Three lines to pass over: no JSON at all, a unit 0 with an unreadable start, and a record
    // cut off in its end time with no line end after it.
    file.write("not json\n{\"unit\":0,\"start\":\"x\"}\n{\"unit\":9,\"start\":\"2026-05-01T10:00:00Z\",\"end\":\"2026-05-0");
    file.close();
    QCOMPARE(DischargeLog::Read(log.path()).size(), 1);
    // Appending after a crash's partial line starts a line of its own.
    QVERIFY(log.append(sample(5, DischargeLog::Cause::Outage), &error));
    const QVector<DischargeLog::Record> read = DischargeLog::Read(log.path());
    // Joined to the cut-off line, the new record would be unreadable too and the count would stay
    // at 1.
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.last().unit, 5);
}

void TstDischargeLog::loadedInAWorker()
{
    QTemporaryDir dir;
    DischargeLog log(dir.filePath(DischargeLog::FileName));
    QString error;
    for (int unit = 1; unit <= 20; ++unit)
        QVERIFY(log.append(sample(unit, DischargeLog::Cause::Outage), &error));
    // Listening starts before load(), and wait() runs the event loop through which the worker's
    // result arrives.
    QSignalSpy loaded(&log, &DischargeLog::loaded);
    log.load();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(loaded.at(0).at(0).value<QVector<DischargeLog::Record>>().size(), 20);
}

// The signal from the worker needs an application object with an event loop, but no GUI.
QTEST_GUILESS_MAIN(TstDischargeLog)
#include "tst_DischargeLog.moc"
