/*
 * Checks the worker that computes envelopes in the background while the caller goes on. A log of
 * two million rows keeps the first job running long enough to be overtaken by a second request or
 * by the worker's destruction. The tests watch the job through its shared JobControl and the
 * result through the computed signal, which needs a running event loop to arrive.
 */
#include "history/HistoryWorker.h"

#include "async/JobControl.h"
#include "modbus/KeyUtils.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

const qint64 Start = 1767225600;

// Rows of unit 1, one a second, 230 V.
std::shared_ptr<const ParameterLogRecords> makeLog(int rows)
{
    ParameterLogRecord record;
    record.start(QDateTime::fromSecsSinceEpoch(Start), 1);
    for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
        record.setValue(key, 230);
    // The record is serialised once and its bytes are copied for each row with only the time
    // changed, which keeps two million rows quick to make.
    const QByteArray pattern = record.toByteArray();
    QByteArray bytes;
    bytes.reserve(rows * ParameterLogRecord::RecordSize);
    for (int i = 0; i < rows; ++i) {
        QByteArray row = pattern;
        const auto time = quint32(Start + i);
        // The time is in the first four bytes, lowest byte first: Start is 0x6955B900 and is
        // written as 00 B9 55 69.
        for (int b = 0; b < 4; ++b)
            row[b] = char((time >> (8 * b)) & 0xFF);
        bytes += row;
    }
    auto log = std::make_shared<ParameterLogRecords>();
    // The second argument is a number of records, not of bytes.
    log->appendBytes(bytes.constData(), rows);
    return log;
}

HistoryEnvelope::Request request(qint64 from, qint64 to)
{
    HistoryEnvelope::Request made;
    made.from = from;
    made.to = to;
    made.columns = 100;
    made.valueColumn = 2;
    made.addresses = {1};
    made.gap = 60;
    return made;
}

} // namespace

// Envelopes made in the pool: told through the event loop, a newer range cancelling the one under way.
class TstHistoryWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newerRangeCancelsTheOlder();
    void goneWhileWorking();
};

void TstHistoryWorker::initTestCase()
{
    // The types have to be registered before the signal carrying them is queued or recorded by
    // QSignalSpy.
    qRegisterMetaType<HistoryEnvelope::Request>();
    qRegisterMetaType<HistoryEnvelope::Units>();
    qRegisterMetaType<QMap<int, HistoryEvents::Unit>>();
}

void TstHistoryWorker::newerRangeCancelsTheOlder()
{
    const auto log = makeLog(2000000);
    HistoryWorker worker;
    QSignalSpy computed(&worker, &HistoryWorker::computed);
    worker.compute(log, request(Start, Start + 2000000));
    QVERIFY(worker.isBusy());
    // Taken before the second compute, so that the first job can still be asked whether it was
    // cancelled.
    const std::shared_ptr<const JobControl> first = worker.progress();
    worker.compute(log, request(Start + 1000, Start + 1100));
    QVERIFY(first->isCancelled());
    // Runs the event loop while it waits; the result could not be delivered without it.
    QTRY_COMPARE(computed.count(), 1);
    QVERIFY(!worker.isBusy());
    const auto told = computed.takeFirst();
    QCOMPARE(told.at(0).value<HistoryEnvelope::Request>().from, Start + 1000);
    const HistoryEnvelope::Units units = told.at(1).value<HistoryEnvelope::Units>();
    // 100 seconds over 100 columns, with one record a second: one row in each column, and its mean
    // is the constant 230.
    QCOMPARE(units.value(1).size(), 100);
    QCOMPARE(units.value(1).at(0).rows, 1);
    QCOMPARE(units.value(1).at(0).mean, 230.0);
    // The cancelled one is never told, even once it has ended.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Delivers whatever the ended job may have queued. takeFirst emptied the spy, so any count
    // above zero would be a late result of the cancelled job.
    QCoreApplication::processEvents();
    QCOMPARE(computed.count(), 0);
}

void TstHistoryWorker::goneWhileWorking()
{
    const auto log = makeLog(2000000);
    std::shared_ptr<const JobControl> progress;
    {
        // The worker is destroyed at the end of this block while its job is under way; the shared
        // pointer keeps the control alive after it.
        HistoryWorker worker;
        worker.compute(log, request(Start, Start + 2000000));
        progress = worker.progress();
    }
    QVERIFY(progress->isCancelled());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // Less done than planned shows that the job stopped early and did not merely run to its end
    // after being cancelled.
    QVERIFY(progress->done() < progress->total());
}

QTEST_GUILESS_MAIN(TstHistoryWorker)
#include "tst_HistoryWorker.moc"
