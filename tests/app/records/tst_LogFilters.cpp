/*
 * Checks the alarm list, and how a filter by date and address on a proxy over the event log picks
 * the rows a table shows. The tests fill an EventLogModel, put a LogFilterProxyModel over it and
 * compare row counts, texts and signals. Both show the newest record in row 0, although records
 * are appended oldest first. Setting a filter may only start the picking, so the helper apply()
 * waits for filteringFinished; tests that look at the time in between call setFilter() themselves.
 * The later tests cover cancelling, loading the log under a filter and the row limit.
 */
#include "async/JobControl.h"
#include "records/AlarmListModel.h"
#include "records/EventLogModel.h"
#include "records/LogFilterProxyModel.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TstLogFilters : public QObject
{
    Q_OBJECT

private slots:
    void alarmList();
    void dateFilter_data();
    void dateFilter();
    void addressFilter();
    void mapping();
    void filtersOffTheGuiThread();
    void cancelKeepsTheShownFilter();
    void replacedLogIsFilteredAgain();
    void rowLimitKeepsTheNewest_data();
    void rowLimitKeepsTheNewest();

private:
    // Events of addresses 1, 10, 11, 21 and 1 again, on 29.02.2020 23:59:59, 01.03.2020 00:00:00,
    // 01.03.2020 23:59:59, 02.03.2020 00:00:00 and 05.03.2020 12:00:00 (local time).
    static void fill(EventLogModel &model);
    static QStringList column(QAbstractItemModel &model, int column);
    // Sets the filter and waits for its rows.
    static bool apply(LogFilterProxyModel &proxy, const LogFilter &filter);
    // Events one second apart from 01.01.2020, of addresses 1 to 20 in turn.
    static void fillMany(EventLogModel &model, int count);
};

void TstLogFilters::fill(EventLogModel &model)
{
    // The times lie on both sides of two midnights, so a date bound that is off by a second or a
    // day changes which rows pass. Addresses 10, 11 and 21 contain the digit 1, which a match on
    // text would confuse with address 1.
    const QList<QPair<int, QDateTime>> rows = {
        {1, QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59))}, {10, QDateTime(QDate(2020, 3, 1), QTime(0, 0, 0))},
        {11, QDateTime(QDate(2020, 3, 1), QTime(23, 59, 59))}, {21, QDateTime(QDate(2020, 3, 2), QTime(0, 0, 0))},
        {1, QDateTime(QDate(2020, 3, 5), QTime(12, 0, 0))},
    };
    for (const auto &row : rows)
        model.append(EventLogRecord(row.second, quint8(row.first), 4, 1), true);
}

QStringList TstLogFilters::column(QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void TstLogFilters::alarmList()
{
    AlarmListModel model;
    model.setUpsAlarms((quint64(1) << 7) | (quint64(1) << 38));
    model.setMonitorAlarms(0x0100);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(column(model, 0),
             QStringList({"DcBusVoltAbnormal", "MainsVoltAbnormal", "Battery monitor: OverMaintenanceTime"}));
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("MainsVoltAbnormal"));
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(3, 0)).isValid());

    // Bits 0 to 6 and 32 to 37 of the UPS word and the low eight bits of the monitor word add no
    // row. Bits 7 and 38, used above, are the first ones past the two UPS ranges.
    model.setUpsAlarms(0x0000003F0000007FULL);
    model.setMonitorAlarms(0x00FF);
    QCOMPARE(model.rowCount(), 0);
    model.setUpsAlarms(quint64(1) << 54);
    QCOMPARE(model.rowCount(), 1);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TstLogFilters::dateFilter_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<QStringList>("addresses");
    // With useMax false the upper date limits nothing, so a null QDate can stand there and the
    // range stays open up to the newest record.
    QTest::newRow("from 01.03.2020") << QDate(2020, 3, 1) << QDate() << false << QStringList({"1", "21", "11", "10"});
    // Both dates are inclusive and cover whole days: 01.03.2020 as first and last day keeps the
    // records of 00:00:00 and 23:59:59 and drops the one of 02.03.2020 00:00:00.
    QTest::newRow("only 01.03.2020") << QDate(2020, 3, 1) << QDate(2020, 3, 1) << true << QStringList({"11", "10"});
    QTest::newRow("29.02 to 02.03") << QDate(2020, 2, 29) << QDate(2020, 3, 2) << true
                                    << QStringList({"21", "11", "10", "1"});
    QTest::newRow("empty range") << QDate(2020, 3, 3) << QDate(2020, 3, 4) << true << QStringList();
}

void TstLogFilters::dateFilter()
{
    QFETCH(QDate, from);
    QFETCH(QDate, until);
    QFETCH(bool, useMax);
    QFETCH(QStringList, addresses);
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fill(log);
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&log);
    QCOMPARE(proxy.rowCount(), 5);

    LogFilter filter;
    filter.setDates(from, until, useMax);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(column(proxy, 1), addresses);
    QVERIFY(proxy.filter() == filter);
    filter.clearDates();
    QVERIFY(apply(proxy, filter));
    QCOMPARE(proxy.rowCount(), 5);
}

void TstLogFilters::addressFilter()
{
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fill(log);
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&log);

    // Address 1 is not 10, 11 or 21.
    LogFilter filter;
    filter.setAddress(1);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(column(proxy, 1), QStringList({"1", "1"}));
    filter.setAddress(11);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(column(proxy, 1), QStringList({"11"}));
    filter.setAddress(2);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(proxy.rowCount(), 0);
    // The header stays with no rows to show.
    QCOMPARE(proxy.headerData(2, Qt::Horizontal).toString(), QStringLiteral("LogEvent"));
    filter.setAddress(-1);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(proxy.rowCount(), 5);

    // Both together, and new rows arriving under them: inserted at the top, not a reset.
    filter.setAddress(1);
    filter.setDates(QDate(2020, 3, 1), QDate(), false);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(column(proxy, 0), QStringList({"05.03.2020 12:00:00"}));
    // The spies are made after apply(), so the reset that brought in the filtered rows is not
    // counted and the zero below speaks for the two appends alone.
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    log.append(EventLogRecord(QDateTime(QDate(2020, 3, 6), QTime(8, 0)), 1, 3, 1), true);
    log.append(EventLogRecord(QDateTime(QDate(2020, 3, 6), QTime(9, 0)), 2, 3, 1), true);
    QCOMPARE(column(proxy, 0), QStringList({"06.03.2020 08:00:00", "05.03.2020 12:00:00"}));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);
}

void TstLogFilters::mapping()
{
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fill(log);
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&log);
    // -1 stands for any address, so proxy and log rows coincide. Address 1 leaves log rows 0 and
    // 4, so proxy row 1 has to map to log row 4 and back.
    for (const int address : {-1, 1}) {
        LogFilter filter;
        filter.setAddress(address);
        QVERIFY(apply(proxy, filter));
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex source = proxy.mapToSource(proxy.index(row, 2));
            QCOMPARE(source.data(), proxy.index(row, 2).data());
            QCOMPARE(proxy.mapFromSource(source), proxy.index(row, 2));
            // The row numbers are those of the whole log.
            QCOMPARE(proxy.headerData(row, Qt::Vertical), log.headerData(source.row(), Qt::Vertical));
        }
    }
    // Rows the filter leaves out have no place in the proxy.
    QVERIFY(!proxy.mapFromSource(log.index(1, 0)).isValid());
    QVERIFY(!proxy.index(proxy.rowCount(), 0).isValid());
}

void TstLogFilters::filtersOffTheGuiThread()
{
    constexpr int Count = 2000000;
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fillMany(log, Count);
    LogFilterProxyModel proxy;
    proxy.setRowLimit(2 * Count);
    proxy.setSourceModel(&log);

    // A timer of the GUI thread keeps firing while the rows are picked.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QSignalSpy finished(&proxy, &LogFilterProxyModel::filteringFinished);
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    LogFilter filter;
    filter.setAddress(7);
    proxy.setFilter(filter);
    QVERIFY(proxy.isFiltering());
    QVERIFY(proxy.filterProgress());
    // Until the rows are picked the view keeps what it had.
    QCOMPARE(proxy.rowCount(), Count);
    QCOMPARE(reset.count(), 0);
    // Records logged meanwhile, one of them for the filter's address.
    log.append(EventLogRecord(QDateTime(QDate(2021, 1, 1), QTime(0, 0)), 7, 5, 1), true);
    log.append(EventLogRecord(QDateTime(QDate(2021, 1, 1), QTime(0, 1)), 8, 5, 1), true);
    // The old state without a filter is still in force, so both new records appear at once, even
    // the one of address 8 that the coming filter rejects.
    QCOMPARE(proxy.rowCount(), Count + 2);
    QVERIFY(finished.wait(60000));
    // Timeouts are delivered by the event loop, which runs inside wait(); a GUI thread busy
    // picking rows would hold them back.
    QVERIFY2(ticks > 0, "the GUI thread's timer never fired while filtering");
    QVERIFY(!proxy.isFiltering());
    QCOMPARE(reset.count(), 1);
    // One record in twenty has address 7: 2000000 / 20 = 100000, plus one of the two appended
    // during the picking, which must be neither lost nor counted twice.
    QCOMPARE(proxy.rowCount(), Count / 20 + 1);
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("01.01.2021 00:00:00"));
    QCOMPARE(proxy.index(1, 1).data().toString(), QStringLiteral("7"));
    QCOMPARE(proxy.index(proxy.rowCount() - 1, 1).data().toString(), QStringLiteral("7"));
}

void TstLogFilters::cancelKeepsTheShownFilter()
{
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fillMany(log, 200000);
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&log);
    LogFilter first;
    first.setAddress(3);
    QVERIFY(apply(proxy, first));
    QCOMPARE(proxy.rowCount(), 10000);

    QSignalSpy finished(&proxy, &LogFilterProxyModel::filteringFinished);
    QSignalSpy applied(&proxy, &LogFilterProxyModel::filterApplied);
    LogFilter second;
    second.setDates(QDate(2020, 1, 1), QDate(2020, 1, 1), true);
    proxy.setFilter(second);
    const std::shared_ptr<const JobControl> progress = proxy.filterProgress();
    QVERIFY(progress);
    proxy.cancelFiltering();
    QVERIFY(progress->isCancelled());
    // Cancelling takes effect before cancelFiltering() returns: filteringFinished has come without
    // the event loop running, isFiltering() is false and filter() gives the first filter again.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!proxy.isFiltering());
    QVERIFY(proxy.filter() == first);
    QCOMPARE(proxy.rowCount(), 10000);
    // The worker's rows, should they come, are not taken.
    QTest::qWait(50);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(proxy.rowCount(), 10000);

    // A newer filter replaces one still being picked; only the newer one is shown.
    proxy.setFilter(second);
    LogFilter third;
    third.setAddress(4);
    QVERIFY(apply(proxy, third));
    QVERIFY(proxy.filter() == third);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(column(proxy, 1).filter(QRegularExpression(QStringLiteral("^4$"))), column(proxy, 1));
    // The comparison above also holds for two empty lists, so it needs this check that there are
    // rows.
    QVERIFY(proxy.rowCount() > 0);

    // No filter shows everything at once.
    proxy.setFilter(LogFilter());
    QVERIFY(!proxy.isFiltering());
    QCOMPARE(proxy.rowCount(), 200000);
}

void TstLogFilters::replacedLogIsFilteredAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EventLog.bin"));
    {
        EventLogModel writer(path);
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes += EventLogRecord(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(i), quint8(1 + i % 4), 4, 1)
                         .toByteArray();
        QVERIFY(writer.file().append(bytes));
    }
    EventLogModel log(path);
    log.append(EventLogRecord(QDateTime(QDate(2021, 1, 1), QTime(0, 0)), 2, 5, 1), true);
    LogFilterProxyModel proxy;
    proxy.setSourceModel(&log);
    LogFilter filter;
    filter.setAddress(2);
    QVERIFY(apply(proxy, filter));
    QCOMPARE(proxy.rowCount(), 1);
    // The file's records come in under the filter; the one logged before stays newest.
    QSignalSpy finished(&proxy, &LogFilterProxyModel::filteringFinished);
    QSignalSpy loaded(&log, &LogTableModel::loaded);
    log.load();
    QVERIFY(loaded.wait());
    // The new picking may be over before loaded is seen here, and wait() reacts only to signals
    // that come after it is called, so the count is looked at first.
    QVERIFY(finished.count() > 0 || finished.wait());
    QCOMPARE(proxy.rowCount(), 251);
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("01.01.2021 00:00:00"));
    QCOMPARE(column(proxy, 1).filter(QRegularExpression(QStringLiteral("^2$"))), column(proxy, 1));
}

// Returns false if the rows have not come within 30 seconds. isFiltering() is asked before
// waiting, since a filter settled inside setFilter() sends no further signal and wait() would run
// into its timeout.
bool TstLogFilters::apply(LogFilterProxyModel &proxy, const LogFilter &filter)
{
    QSignalSpy finished(&proxy, &LogFilterProxyModel::filteringFinished);
    proxy.setFilter(filter);
    return !proxy.isFiltering() || finished.wait(30000);
}

// Makes each record by patching one file image, so no QDateTime is built per record, which counts
// at two million. They are handed over in a single appendBatch().
void TstLogFilters::fillMany(EventLogModel &model, int count)
{
    const qint64 start = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    QVector<EventLogRecord> records;
    records.reserve(count);
    QByteArray bytes = EventLogRecord(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 1, 4, 1).toByteArray();
    for (int i = 0; i < count; ++i) {
        // The time is the first four bytes, little-endian, and the address the fifth. Record 0
        // gets address 1, record 19 gets 20 and record 20 gets 1 again.
        qToLittleEndian(quint32(start + i), bytes.data());
        bytes[4] = char(1 + i % 20);
        records.append(EventLogRecord::FromBytes(bytes.constData()));
    }
    model.appendBatch(records);
}

void TstLogFilters::rowLimitKeepsTheNewest_data()
{
    QTest::addColumn<int>("address");
    QTest::newRow("no filter") << -1;
    QTest::newRow("address filter") << 7;
}

// A table holds only the newest rows, also as the log grows; what matches beyond them is counted, and rows
// that went have no place in it.
void TstLogFilters::rowLimitKeepsTheNewest()
{
    QFETCH(int, address);
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fillMany(log, 1000);
    LogFilterProxyModel proxy;
    proxy.setRowLimit(30);
    proxy.setSourceModel(&log);
    LogFilter filter;
    filter.setAddress(address);
    QVERIFY(apply(proxy, filter));
    // Addresses 1 to 20 in turn: record n has address 1 + n % 20.
    const auto accepted = [address](int n) { return address < 0 || 1 + n % 20 == address; };
    // Works out the expected rows from the record numbers alone, newest first and at most 30. With
    // 1000 records these are 999 down to 970 without a filter, and 986, 966 and so on down to 406
    // for address 7. A QCOMPARE that fails in here leaves only the lambda, though the test is
    // still marked as failed.
    const auto check = [&](int count) {
        QVector<int> expected;
        for (int n = count - 1; n >= 0 && expected.size() < 30; --n) {
            if (accepted(n))
                expected.append(n);
        }
        int matching = 0;
        for (int n = 0; n < count; ++n)
            matching += accepted(n);
        QCOMPARE(proxy.rowCount(), expected.size());
        QCOMPARE(proxy.matchingCount(), matching);
        QCOMPARE(proxy.isLimited(), matching > expected.size());
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(proxy.headerData(row, Qt::Vertical).toString(), QString::number(expected.at(row) + 1));
        // The oldest matching record is not shown.
        const int oldest = address < 0 ? 0 : address - 1;
        // Record n is at log row count - 1 - n, as the log is newest first. The oldest match for
        // address 7 is record 6, at log row 993 of 1000.
        QVERIFY(!proxy.mapFromSource(log.index(count - 1 - oldest, 0)).isValid());
        QCOMPARE(proxy.mapFromSource(log.index(count - 1 - expected.first(), 0)), proxy.index(0, 0));
    };
    check(1000);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    // The table is already full, so matching records have to displace the oldest rows shown: all
    // hundred without a filter, and 1006, 1026, 1046, 1066 and 1086 for address 7.
    for (int n = 1000; n < 1100; ++n)
        log.append(EventLogRecord(start.addSecs(n), quint8(1 + n % 20), 4, 1), true);
    check(1100);
    QVERIFY(!removed.isEmpty());
}

QTEST_GUILESS_MAIN(TstLogFilters)
#include "tst_LogFilters.moc"
