#include "LoadedLog.h"
#include "async/JobControl.h"
#include "modbus/KeyUtils.h"
#include "records/CsvExport.h"
#include "records/LogExport.h"
#include "records/LogFilterProxyModel.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecords.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int Size = ParameterLogRecord::RecordSize;

// Record n of a made-up log: its own time, address and charge level, so that every row is told apart.
QByteArray numbered(qint64 n)
{
    ParameterLogRecord record;
    record.start(QDateTime::fromSecsSinceEpoch(1600000000 + n, Qt::UTC), quint8(1 + n % 200));
    record.setValue(Keys::ChargeLevel, int(n % 100));
    record.setValue(Keys::BackupTime, int(n % 60000));
    return record.toByteArray();
}

QByteArray numberedRange(qint64 from, qint64 to)
{
    QByteArray bytes;
    for (qint64 n = from; n < to; ++n)
        bytes += numbered(n);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// A row logged as the program does it: to the file, then to the model.
bool logRow(ParameterLogModel &model, qint64 n)
{
    const bool written = model.file().append(numbered(n));
    model.append(ParameterLogRecord::FromBytes(numbered(n).constData()));
    return written;
}

// A log of numbered rows, open, with a table's filter on it.
struct OpenLog
{
    explicit OpenLog(int rows)
        : path(dir.filePath(ParameterLogModel::FileName))
        , written(writeFile(path, numberedRange(0, rows)))
        , model(path)
    {
        opened = loadLog(model);
        proxy.setSourceModel(&model);
    }
    bool ready() const { return written && opened; }

    QTemporaryDir dir;
    QString path;
    bool written;
    ParameterLogModel model;
    bool opened = false;
    LogFilterProxyModel proxy;
};

// Applies the filter in its worker and waits for the rows.
// A filter's pass over 2 GiB takes seconds alone, but more than a minute on two cores that a build and the
// memory traffic of others share (seen in the normal build), and ten times as long under a sanitizer.
constexpr int FilterWait = 200000;

bool apply(LogFilterProxyModel &proxy, const LogFilter &filter)
{
    QSignalSpy finished(&proxy, &LogFilterProxyModel::filteringFinished);
    proxy.setFilter(filter);
    return !proxy.isFiltering() || finished.wait(FilterWait);
}

} // namespace

class TstParameterLogRecords : public QObject
{
    Q_OBJECT

private slots:
    void readsFilesOfAnySize_data();
    void readsFilesOfAnySize();
    void rowsOfThisRunJoinTheFile();
    void fileChangedUnderIt_data();
    void fileChangedUnderIt();
    void workersSeeAConsistentSet();
};

void TstParameterLogRecords::readsFilesOfAnySize_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<int>("partial");
    QTest::addColumn<bool>("sparse");
    QTest::newRow("no file") << qint64(-1) << 0 << false;
    QTest::newRow("empty") << qint64(0) << 0 << false;
    QTest::newRow("one row") << qint64(1) << 0 << false;
    QTest::newRow("partial last row") << qint64(3) << 17 << false;
    QTest::newRow("only a partial row") << qint64(0) << 30 << false;
    QTest::newRow("pages and a bit") << qint64(3 * ParameterLogRecords::PageRecords + 5) << 0 << false;
    // Past 2 GiB: offsets beyond 32 bits, rows beyond what one array holds. Only the first and last rows are
    // written; the hole between reads as zeros.
    QTest::newRow("over 2 GiB, sparse") << (qint64(2) << 30) / Size + 1000 << 0 << true;
}

// Every row exactly as in the file, oldest last, through the table and a filter; memory does not follow the
// file's size.
void TstParameterLogRecords::readsFilesOfAnySize()
{
    QFETCH(qint64, rows);
    QFETCH(int, partial);
    QFETCH(bool, sparse);
    QTemporaryDir dir;
    const QString path = dir.filePath(ParameterLogModel::FileName);
    const qint64 whole = qMax<qint64>(0, rows);
    // Rows known by their bytes: all of a small file, the first and last ten of a sparse one.
    QVector<qint64> known;
    if (rows >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (sparse) {
            if (!file.resize(whole * Size))
                QSKIP("the file system does not take a sparse file of 2 GiB");
            for (qint64 n : {qint64(0), whole - 10}) {
                QVERIFY(file.seek(n * Size));
                QVERIFY(file.write(numberedRange(n, n + 10)) == 10 * Size);
                for (qint64 k = n; k < n + 10; ++k)
                    known.append(k);
            }
        } else {
            QVERIFY(file.write(numberedRange(0, whole) + numbered(whole).left(partial)) == whole * Size + partial);
            for (qint64 k = 0; k < whole; ++k)
                known.append(k);
        }
    }
    const qint64 before = residentKb();
    ParameterLogModel model(path);
    QVERIFY(loadLog(model));
    QCOMPARE(qint64(model.rowCount()), whole);
    for (qint64 n : known)
        QCOMPARE(model.recordAtRow(int(whole - 1 - n)).toByteArray(), numbered(n));
    if (whole > 0) {
        QCOMPARE(model.index(int(whole - 1), 1).data().toString(), QString::number(1));
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString::number(whole));
    }
    QVERIFY(!model.index(int(whole), 0).data().isValid());

    // The same rows through a filter's pass in a worker: those of two addresses, in order.
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    LogFilter filter;
    filter.setAddress(7);
    QVERIFY(apply(proxy, filter));
    QVector<qint64> expected;
    for (auto n = known.crbegin(); n != known.crend(); ++n) {
        if (1 + *n % 200 == 7)
            expected.append(*n);
    }
    QCOMPARE(proxy.rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(proxy.headerData(row, Qt::Vertical).toString(), QString::number(expected.at(row) + 1));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Beyond the page cache, which the kernel gives back: a few pages and the filter's rows, whatever the size.
    QVERIFY2(residentKb() - before < 16 * 1024, qPrintable(QStringLiteral("%1 kB").arg(residentKb() - before)));
#else
    Q_UNUSED(before);
#endif
}

// Rows logged in this run are shown at once and read from the file once there; rows that could not be written
// yet stay in memory and are shown too.
void TstParameterLogRecords::rowsOfThisRunJoinTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ParameterLogModel::FileName);
    QVERIFY(writeFile(path, numberedRange(0, 10)));
    ParameterLogModel model(path);
    // Logged before the page opened the log: in the file already, shown once.
    QVERIFY(logRow(model, 10));
    QVERIFY(loadLog(model));
    QCOMPARE(model.rowCount(), 11);
    for (qint64 n = 11; n < 20; ++n)
        QVERIFY(logRow(model, n));
    QCOMPARE(model.rowCount(), 20);
    const auto &held = static_cast<const ParameterLogRecords &>(model.records());
    QCOMPARE(held.memoryCount(), 0);
    for (int row = 0; row < 20; ++row)
        QCOMPARE(model.recordAtRow(row).toByteArray(), numbered(19 - row));

    // Another program appends to the file as well: its rows are shown too, in the file's order, and nothing
    // shown is lost, so nothing is said.
    QSignalSpy changed(&model, &LogTableModel::fileChangedOutside);
    {
        QFile other(path);
        QVERIFY(other.open(QIODevice::Append));
        QCOMPARE(other.write(numbered(500)), qint64(Size));
    }
    QVERIFY(logRow(model, 19));
    QCOMPARE(model.rowCount(), 22);
    QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(19));
    QCOMPARE(model.recordAtRow(1).toByteArray(), numbered(500));
    QCOMPARE(static_cast<const ParameterLogRecords &>(model.records()).memoryCount(), 0);
    QCOMPARE(changed.count(), 0);

    // The file taken away for a while: the rows wait in memory, shown, and go to the file when it is back.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!logRow(model, 20));
    QCOMPARE(model.rowCount(), 23);
    QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(20));
    QVERIFY(QDir().rmdir(path));
    QVERIFY(logRow(model, 21));
    // The old file is gone: what the new one holds is shown, with word of it.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(21));
    QCOMPARE(model.recordAtRow(1).toByteArray(), numbered(20));
}

void TstParameterLogRecords::fileChangedUnderIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("said");
    QTest::newRow("shortened") << "shorten" << 4000 << "shortened";
    QTest::newRow("shortened to nothing") << "empty" << 0 << "shortened";
    QTest::newRow("replaced") << "replace" << 3 << "replaced";
    QTest::newRow("removed") << "remove" << 0 << "removed";
}

// Another program changes the file while the log is open and a worker reads it: nothing crashes, the rows
// shown follow the file with a message, a worker's copy reads the rows gone as absent, and logging goes on.
void TstParameterLogRecords::fileChangedUnderIt()
{
    QFETCH(QString, change);
    QFETCH(int, rowsAfter);
    QFETCH(QString, said);
    constexpr int Rows = 10000;
    OpenLog log(Rows);
    QVERIFY(log.ready());
    const QString &path = log.path;
    ParameterLogModel &model = log.model;
    QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(Rows - 1));
    const std::shared_ptr<const LogRecords> copy = model.snapshot();
    QSignalSpy changed(&model, &LogTableModel::fileChangedOutside);

    if (change == QLatin1String("shorten") || change == QLatin1String("empty")) {
        QVERIFY(QFile::resize(path, qint64(rowsAfter) * Size));
    } else if (change == QLatin1String("replace")) {
        const QString other = log.dir.filePath(QStringLiteral("new.bin"));
        QVERIFY(writeFile(other, numberedRange(50000, 50000 + rowsAfter)));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else {
        QVERIFY(QFile::remove(path));
    }
    // Read before the change is noticed: rows past the end are absent, never made up, never a crash.
    QCOMPARE(copy->count(), Rows);
    const bool shortened = change == QLatin1String("shorten") || change == QLatin1String("empty");
    QCOMPARE(copy->isIntact(), !shortened);
    QCOMPARE(copy->bytesAt(Rows - 1).isEmpty(), shortened);
    if (rowsAfter > 0 && shortened)
        QCOMPARE(copy->bytesAt(rowsAfter - 1), numbered(rowsAfter - 1));

    QVERIFY(changed.wait(3 * ParameterLogModel::CheckInterval));
    QVERIFY2(changed.first().at(0).toString().contains(said), qPrintable(changed.first().at(0).toString()));
    QCOMPARE(model.rowCount(), rowsAfter);
    QCOMPARE(log.proxy.rowCount(), rowsAfter);
    if (rowsAfter > 0) {
        const qint64 newest = change == QLatin1String("replace") ? 50000 + rowsAfter - 1 : rowsAfter - 1;
        QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(newest));
    }

    // Logging goes on, into the file there is now.
    QVERIFY(logRow(model, 99999));
    QCOMPARE(model.rowCount(), rowsAfter + 1);
    QCOMPARE(model.recordAtRow(0).toByteArray(), numbered(99999));
    QCOMPARE(QFile(path).size(), qint64(rowsAfter + 1) * Size);
    QCOMPARE(static_cast<const ParameterLogRecords &>(model.records()).memoryCount(), 0);
    QCOMPARE(changed.count(), 1);
}

// A filter and an export started on a log that grows meanwhile see exactly the rows there were when they
// started; the table gets the new ones as well.
void TstParameterLogRecords::workersSeeAConsistentSet()
{
    constexpr int Rows = 400000;
    OpenLog log(Rows);
    QVERIFY(log.ready());
    ParameterLogModel &model = log.model;
    LogFilterProxyModel &proxy = log.proxy;

    const QString exported = log.dir.filePath(QStringLiteral("all.csv"));
    LogSnapshotModel::Rows all;
    all.records = model.snapshot();
    LogExport job(exported, all, [](const QString &name, QAbstractItemModel *rows, QString *error,
                                    const ExportProgress &progress) {
        return CsvExport::exportParameterLog(name, rows, error, progress);
    });
    QSignalSpy exportFinished(&job, &LogExport::finished);
    job.start();
    LogFilter filter;
    filter.setAddress(7);
    QSignalSpy filtered(&proxy, &LogFilterProxyModel::filteringFinished);
    proxy.setFilter(filter);
    // Rows logged while both run, some of them for the filter's address.
    for (qint64 n = Rows; n < Rows + 400; ++n) {
        QVERIFY(logRow(model, n));
        QCoreApplication::processEvents();
    }
    // Bounded, with room for a sanitizer's build on a loaded machine.
    QVERIFY(filtered.count() == 1 || filtered.wait(300000));
    QVERIFY(exportFinished.count() == 1 || exportFinished.wait(300000));
    QCOMPARE(exportFinished.first().at(0).toString(), QString());

    // The filter: the log's rows of address 7, including those logged meanwhile, newest first.
    QCOMPARE(proxy.rowCount(), (Rows + 400) / 200);
    for (int row = 0; row < proxy.rowCount(); ++row)
        QCOMPARE(proxy.headerData(row, Qt::Vertical).toString(), QString::number(Rows + 400 - 193 - 200 * row));
    // The export: the rows there were when it started, no more, no fewer.
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), Rows + 1);
    QCOMPARE(job.rowCount(), Rows);
}

QTEST_GUILESS_MAIN(TstParameterLogRecords)

#include "tst_ParameterLogRecords.moc"
