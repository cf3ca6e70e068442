/*
 * Checks the lookups that turn a numeric key into its name, its group, its Modbus register and the
 * integer written there, and the byte helpers that build and read frames. Each _data() function
 * fills a table and the test function of the same name runs once per row, fetching the columns by
 * name, so a column's name and type must agree on both sides. The expected numbers are written out
 * rather than computed, so a changed key number or register shows as a failure.
 */
#include "modbus/KeyUtils.h"
#include "modbus/ModbusUtils.h"

#include <QtTest>

class TstKeyUtils : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void groupsAndExpansion();
    void registers_data();
    void registers();
    void encoding_data();
    void encoding();
    void dataUnitAndWords();
};

void TstKeyUtils::names_data()
{
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QString>("name");
    // A key is its group number plus a position counted from 1: 257 is 256 + 1, 524 is 512 + 12.
    QTest::newRow("ping") << qulonglong(257) << "Ping";
    QTest::newRow("513") << qulonglong(513) << "InVoltageA";
    QTest::newRow("524") << qulonglong(524) << "NegativeVoltage";
    QTest::newRow("1027") << qulonglong(1027) << "UpsAlarm";
    // Every key has its name, the two charge voltages too.
    QTest::newRow("2055") << qulonglong(2055) << "BoostChargeVoltage";
    QTest::newRow("2056") << qulonglong(2056) << "CyclicChargeVoltage";
    QTest::newRow("4103") << qulonglong(4103) << "BypassVoltageLowLimit";
    QTest::newRow("8197") << qulonglong(8197) << "RectifierTimeLimit";
    QTest::newRow("16777222") << qulonglong(16777222) << "ClearLogs";
    // Neither 0 nor a bare group number is a key, and both give the fallback name.
    QTest::newRow("0") << qulonglong(0) << "Unknown";
    QTest::newRow("group 512") << qulonglong(512) << "Unknown";
}

void TstKeyUtils::names()
{
    QFETCH(qulonglong, key);
    QFETCH(QString, name);
    QCOMPARE(KeyUtils::keyName(key), name);
}

void TstKeyUtils::groupsAndExpansion()
{
    // Both ends are included: range(1025, 1029) gives five keys.
    const auto range = [](int first, int last) {
        QVector<int> keys;
        for (int k = first; k <= last; ++k)
            keys << k;
        return keys;
    };
    QCOMPARE(KeyUtils::groupKeys(256), QVector<int>({257}));
    QCOMPARE(KeyUtils::groupKeys(512), range(513, 526));
    QCOMPARE(KeyUtils::groupKeys(1024), range(1025, 1029));
    QCOMPARE(KeyUtils::groupKeys(2048), range(2049, 2059));
    QCOMPARE(KeyUtils::groupKeys(4096), range(4097, 4105));
    QCOMPARE(KeyUtils::groupKeys(8192), range(8193, 8197));
    QCOMPARE(KeyUtils::groupKeys(16777216), range(16777217, 16777222));
    // 768 lies between the groups 512 and 1024 and is no group itself; the answer is an empty
    // list.
    QVERIFY(KeyUtils::groupKeys(768).isEmpty());
    // The command group 16777216 is not in this list, although groupKeys() knows its keys.
    QCOMPARE(KeyUtils::keyGroups(), QVector<int>({256, 512, 1024, 2048, 4096, 8192}));
    // A group number expands to its keys in rising order, a single key to a list of itself, and 0
    // to nothing.
    QVERIFY(KeyUtils::expandKey(0).isEmpty());
    QCOMPARE(KeyUtils::expandKey(1024), range(1025, 1029));
    QCOMPARE(KeyUtils::expandKey(1026), QVector<int>({1026}));
}

void TstKeyUtils::registers_data()
{
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<int>("reg");
    QTest::newRow("SystemVoltage") << qulonglong(2049) << 40004;
    QTest::newRow("MaxChargeCurrent") << qulonglong(2059) << 40022;
    QTest::newRow("WorkingMode") << qulonglong(4097) << 40003;
    QTest::newRow("ParallelId") << qulonglong(4098) << 40001;
    QTest::newRow("UserSettings") << qulonglong(4105) << 40026;
    QTest::newRow("RemoteControl") << qulonglong(8193) << 51201;
    QTest::newRow("DataOfBatteryBy") << qulonglong(8194) << 51207;
    QTest::newRow("RectifierElapsedTime") << qulonglong(8196) << 30042;
    QTest::newRow("InvertorTurnOn") << qulonglong(16777219) << 20000;
    QTest::newRow("StartAccTest") << qulonglong(16777221) << 20002;
    // 0 means that the key has no register of its own to address, as with 513, which is read as
    // part of a block.
    QTest::newRow("measurement") << qulonglong(513) << 0;
    QTest::newRow("ClearLogs") << qulonglong(16777222) << 0;
}

void TstKeyUtils::registers()
{
    QFETCH(qulonglong, key);
    QFETCH(int, reg);
    QCOMPARE(ModbusUtils::registerOf(key), reg);
}

void TstKeyUtils::encoding_data()
{
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("encoded");
    // Settings are scaled before they are rounded: 23.46 x 10 = 234.6 becomes 235.
    QTest::newRow("drift x10 rounded") << qulonglong(2051) << QVariant(23.46) << 235;
    QTest::newRow("deep discharge x100") << qulonglong(2057) << QVariant(10.5) << 1050;
    // Halves go up, not away from zero: 2.5 becomes 3, but -2.5 becomes -2.
    QTest::newRow("positive half up") << qulonglong(2051) << QVariant(0.25) << 3;
    QTest::newRow("negative half up") << qulonglong(2051) << QVariant(-0.25) << -2;
    // Both inverter commands send 1 whatever value comes with them; the register alone tells on
    // from off.
    QTest::newRow("inverter on ignores value") << qulonglong(16777219) << QVariant(0) << 1;
    QTest::newRow("inverter off") << qulonglong(16777220) << QVariant(7) << 1;
    QTest::newRow("remote control true") << qulonglong(8193) << QVariant(true) << 1;
    QTest::newRow("remote control zero") << qulonglong(8193) << QVariant(0) << 0;
    QTest::newRow("bypass low limit") << qulonglong(4103) << QVariant(-5) << -5;
    QTest::newRow("battery test seconds") << qulonglong(16777221) << QVariant(30) << 30;
    QTest::newRow("clear logs") << qulonglong(16777222) << QVariant(2) << 2;
    // Here -1 is the answer for keys that are not written.
    QTest::newRow("measurement") << qulonglong(513) << QVariant(5) << -1;
    QTest::newRow("ping") << qulonglong(257) << QVariant(5) << -1;
}

void TstKeyUtils::encoding()
{
    QFETCH(qulonglong, key);
    QFETCH(QVariant, value);
    QFETCH(int, encoded);
    QCOMPARE(ModbusUtils::encodeValue(key, value), encoded);
}

void TstKeyUtils::dataUnitAndWords()
{
    // Address, function, then two 16-bit numbers, high byte first: 30000 is 0x7530 and 38 is
    // 0x0026. The check bytes are not part of the data unit.
    QCOMPARE(ModbusUtils::dataUnit(1, 4, 30000, 38), QByteArray::fromHex("010475300026"));
    // -5 goes out in two's complement as fffb, and address 200 as c8.
    QCOMPARE(ModbusUtils::dataUnit(200, 6, 40012, -5), QByteArray::fromHex("c8069c4cfffb"));
    // fromHex() skips the space, so the 64-bit number starts at offset 2.
    const QByteArray bytes = QByteArray::fromHex("fff6 0102030405060708");
    QCOMPARE(ModbusUtils::u16(bytes, 0), quint16(65526));
    QCOMPARE(ModbusUtils::s16(bytes, 0), qint16(-10));
    QCOMPARE(ModbusUtils::u64(bytes, 2), quint64(0x0102030405060708ULL));
    QCOMPARE(ModbusUtils::byteAt(bytes, 0), quint8(0xff));
    // An offset past the end reads as 0.
    QCOMPARE(ModbusUtils::byteAt(bytes, 99), quint8(0));
    QCOMPARE(ModbusUtils::hex(QByteArray::fromHex("018402c2c1")), QStringLiteral("01 84 02 c2 c1"));
}

QTEST_GUILESS_MAIN(TstKeyUtils)
#include "tst_KeyUtils.moc"
