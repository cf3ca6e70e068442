/*
 * Feeds hand-made block replies to the three data buffers and checks the value that each key then
 * gives. A test builds a buffer for one unit address, passes parse() a reply from blockReply() and
 * reads single keys with value(), which covers scaling, sign and the joining of registers. The
 * last test turns to replies that parse() must refuse without touching the values it already
 * holds.
 */
#include "modbus/CoreValuesDataBuffer.h"
#include "modbus/InformationDataBuffer.h"
#include "modbus/SettingsDataBuffer.h"

#include <QtTest>

namespace {

// A block reply (without check bytes) whose registers are given by number.
QByteArray blockReply(int address, int function, int first, int count, const QMap<int, quint16> &registers)
{
    QByteArray reply;
    reply.append(char(address)).append(char(function)).append(char(2 * count));
    for (int r = first; r < first + count; ++r) {
        // A register left out of the map is sent as 0, so a test names only those it cares about.
        const quint16 value = registers.value(r, 0);
        // Modbus sends the high byte first: 2301 is 0x08FD and goes out as 08 FD.
        reply.append(char(value >> 8)).append(char(value & 0xFF));
    }
    return reply;
}

} // namespace

class TstModbusDataBuffer : public QObject
{
    Q_OBJECT

private slots:
    void coreValues();
    void information();
    void settings();
    void badRepliesKeepValues_data();
    void badRepliesKeepValues();
};

void TstModbusDataBuffer::coreValues()
{
    // The address must be the one in the reply, or parse() refuses it.
    CoreValuesDataBuffer buffer(7, nullptr);
    // Before the first reply a key of this buffer already has a value, 0.0, while a key of another
    // buffer gives an invalid QVariant.
    QCOMPARE(buffer.value(513).toDouble(), 0.0);
    QVERIFY(!buffer.value(1025).isValid());
    const QMap<int, quint16> registers = {
        {30000, 2301}, {30001, 2302}, {30002, 2303}, {30010, 2291}, {30011, 2292}, {30012, 2293},
        {30013, 500},  {30020, 41},   {30021, 42},   {30022, 43},   {30030, 1960}, {30031, 1975},
        {30036, 87},   {30037, 52},
    };
    QVERIFY(buffer.parse(blockReply(7, 4, 30000, 38, registers)));
    // Voltages and the frequency arrive in tenths, 2301 for 230.1. The last pair is crossed: 523
    // comes from register 30031 and 524 from 30030.
    const QList<QPair<int, double>> expected = {
        {513, 230.1}, {514, 230.2}, {515, 230.3}, {516, 229.1}, {517, 229.2}, {518, 229.3}, {519, 50.0},
        {523, 197.5}, {524, 196.0},
    };
    for (const auto &entry : expected) {
        QCOMPARE(buffer.value(entry.first).userType(), int(QMetaType::Double));
        QVERIFY2(qAbs(buffer.value(entry.first).toDouble() - entry.second) < 1e-9, qPrintable(QString::number(entry.first)));
    }
    QCOMPARE(buffer.value(520), QVariant(41));
    QCOMPARE(buffer.value(522), QVariant(43));
    QCOMPARE(buffer.value(525), QVariant(87));
    QCOMPARE(buffer.value(526), QVariant(52));
}

void TstModbusDataBuffer::information()
{
    InformationDataBuffer buffer(200, nullptr);
    const QMap<int, quint16> registers = {
        {30080, 0xAB05}, {30081, 0x4500}, {30082, 0x0000}, {30083, 0x0100}, {30084, 0x0001},
        {30085, 0x8000}, {30086, 0x0100}, {30087, 0}, {30088, 0x0080}, {30089, 0x0200}, {30090, 0x0400},
    };
    QVERIFY(buffer.parse(blockReply(200, 4, 30080, 11, registers)));
    // Only the low byte of 0xAB05 counts, hence 5.
    QCOMPARE(buffer.value(1025), QVariant(5));
    // Four registers make one 64-bit number, the lowest register on top: 30081 to 30084 give 4500
    // 0000 0100 0001.
    QCOMPARE(buffer.value(1026).value<qulonglong>(), 0x4500000001000001ULL);
    QCOMPARE(buffer.value(1027).value<qulonglong>(), 0x8000010000000080ULL);
    QCOMPARE(buffer.value(1028), QVariant(0x0200));
    QCOMPARE(buffer.value(1029), QVariant(0x0400));
}

void TstModbusDataBuffer::settings()
{
    SettingsDataBuffer buffer(1, nullptr);
    const QMap<int, quint16> registers = {
        {40001, 2},   {40003, 4},     {40004, 380}, {40005, 50},  {40006, 3},   {40007, 1},
        {40010, 2},   {40011, 15},    {40012, 0xFFF6}, {40013, 25}, {40014, 32}, {40015, 12},
        {40016, 2},   {40017, 235},   {40018, 227}, {40019, 175}, {40020, 100}, {40022, 10},
        {40024, 30},  {40026, 0x8001},
    };
    QVERIFY(buffer.parse(blockReply(1, 3, 40000, 28, registers)));
    // Register order and key order differ: 4098 is in 40001, 4097 in 40003. 0xFFF6 is read as
    // signed, -10, but 0x8001 stays positive, 32769.
    const QList<QPair<int, int>> integers = {
        {4098, 2},  {4097, 4},  {2049, 380}, {2050, 50}, {4099, 3}, {4100, 1}, {4101, 2}, {4102, 15},
        {4103, -10}, {2052, 32}, {2053, 12},  {2054, 2},  {2058, 100}, {2059, 10}, {4104, 30}, {4105, 0x8001},
    };
    for (const auto &entry : integers)
        QCOMPARE(buffer.value(entry.first), QVariant(entry.second));
    // 2051 is kept in tenths (25 is 2.5), the three below in hundredths (235 is 2.35).
    QVERIFY(qAbs(buffer.value(2051).toDouble() - 2.5) < 1e-9);
    QVERIFY(qAbs(buffer.value(2055).toDouble() - 2.35) < 1e-9);
    QVERIFY(qAbs(buffer.value(2056).toDouble() - 2.27) < 1e-9);
    QVERIFY(qAbs(buffer.value(2057).toDouble() - 1.75) < 1e-9);
}

void TstModbusDataBuffer::badRepliesKeepValues_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The bad replies carry 6 where the buffer already holds 4, so a reply taken in spite of its
    // fault would show.
    const QMap<int, quint16> registers = {{30080, 6}};
    const QByteArray good = blockReply(3, 4, 30080, 11, registers);
    // A full reply has 3 + 2 x 11 = 25 bytes.
    QTest::newRow("one byte short") << good.left(24);
    QByteArray other = good;
    other[0] = 4;
    QTest::newRow("other address") << other;
    QByteArray function = good;
    function[1] = 3;
    QTest::newRow("other function") << function;
    QByteArray count = good;
    // The data is complete, but the count says 20 bytes instead of 22.
    count[2] = 20;
    QTest::newRow("other byte count") << count;
}

void TstModbusDataBuffer::badRepliesKeepValues()
{
    QFETCH(QByteArray, reply);
    InformationDataBuffer buffer(3, nullptr);
    QVERIFY(buffer.parse(blockReply(3, 4, 30080, 11, {{30080, 4}})));
    QVERIFY(!buffer.parse(reply));
    QCOMPARE(buffer.value(1025), QVariant(4));
}

QTEST_GUILESS_MAIN(TstModbusDataBuffer)
#include "tst_ModbusDataBuffer.moc"
