#include "records/AddressFilterProxyModel.h"
#include "records/AlarmListModel.h"
#include "records/DateFilterProxyModel.h"
#include "records/EventLogModel.h"

#include <QStandardItemModel>
#include <QtTest>

class TstLogFilters : public QObject
{
    Q_OBJECT

private slots:
    void alarmList();
    void dateFilter_data();
    void dateFilter();
    void dateFilterOnTexts();
    void addressFilter();

private:
    // Events of addresses 1, 10, 11, 21 and 1 again, on 29.02.2020 23:59:59, 01.03.2020 00:00:00,
    // 01.03.2020 23:59:59, 02.03.2020 00:00:00 and 05.03.2020 12:00:00 (local time).
    static void fill(EventLogModel &model);
    static QStringList column(QAbstractItemModel &model, int column);
};

void TstLogFilters::fill(EventLogModel &model)
{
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
    QCOMPARE(column(model, 0), QStringList({"DcBusVoltAbnormal", "MainsVoltAbnormal", "OverMaintenanceTime"}));
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("MainsVoltAbnormal"));
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(3, 0)).isValid());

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
    QTest::newRow("from 01.03.2020") << QDate(2020, 3, 1) << QDate() << false << QStringList({"1", "21", "11", "10"});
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
    AddressFilterProxyModel byAddress;
    byAddress.setSourceModel(&log);
    DateFilterProxyModel byDate(0);
    byDate.setSourceModel(&byAddress);
    QCOMPARE(byDate.rowCount(), 5);

    byDate.setDateFilter(from, until, useMax);
    QCOMPARE(column(byDate, 1), addresses);
    byDate.resetDateFilter();
    QCOMPARE(byDate.rowCount(), 5);
}

void TstLogFilters::dateFilterOnTexts()
{
    // A model without stored times is filtered by the date of its text; unparsable text never passes.
    QStandardItemModel model;
    for (const char *text : {"01.03.2020 00:00:00", "28.02.2020 23:59:59", "not a date", "01.03.2020 23:59:59"})
        model.appendRow(new QStandardItem(QString::fromLatin1(text)));
    DateFilterProxyModel byDate(0);
    byDate.setSourceModel(&model);
    byDate.setDateFilter(QDate(2020, 3, 1), QDate(2020, 3, 1), true);
    QCOMPARE(column(byDate, 0), QStringList({"01.03.2020 00:00:00", "01.03.2020 23:59:59"}));
    byDate.setDateFilter(QDate(2020, 2, 1), QDate(), false);
    QCOMPARE(byDate.rowCount(), 3);
}

void TstLogFilters::addressFilter()
{
    EventLogModel log(QStringLiteral("/nonexistent/EventLog.bin"));
    fill(log);
    AddressFilterProxyModel byAddress;
    byAddress.setSourceModel(&log);
    DateFilterProxyModel byDate(0);
    byDate.setSourceModel(&byAddress);

    // Address 1 is not 10, 11 or 21.
    byAddress.setAddress(1);
    QCOMPARE(column(byDate, 1), QStringList({"1", "1"}));
    byAddress.setAddress(11);
    QCOMPARE(column(byDate, 1), QStringList({"11"}));
    byAddress.setAddress(2);
    QCOMPARE(byDate.rowCount(), 0);
    byAddress.setAddress(-1);
    QCOMPARE(byDate.rowCount(), 5);

    // A model without stored addresses is compared by its text.
    QStandardItemModel texts;
    for (const char *address : {"1", "11", "21", "1"})
        texts.appendRow({new QStandardItem(QStringLiteral("x")), new QStandardItem(QString::fromLatin1(address))});
    AddressFilterProxyModel byText;
    byText.setSourceModel(&texts);
    byText.setAddress(1);
    QCOMPARE(column(byText, 1), QStringList({"1", "1"}));

    // Both filters together, and new rows arriving under them.
    byAddress.setAddress(1);
    byDate.setDateFilter(QDate(2020, 3, 1), QDate(), false);
    QCOMPARE(column(byDate, 0), QStringList({"05.03.2020 12:00:00"}));
    log.append(EventLogRecord(QDateTime(QDate(2020, 3, 6), QTime(8, 0)), 1, 3, 1), true);
    log.append(EventLogRecord(QDateTime(QDate(2020, 3, 6), QTime(9, 0)), 2, 3, 1), true);
    QCOMPARE(column(byDate, 0), QStringList({"06.03.2020 08:00:00", "05.03.2020 12:00:00"}));
}

QTEST_GUILESS_MAIN(TstLogFilters)
#include "tst_LogFilters.moc"
