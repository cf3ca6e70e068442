/*
 * Checks the two checksum bytes that Crc computes, in both byte orders, and the two forms of
 * Check: one takes a frame that ends in its checksum, the other takes data and checksum apart.
 * Known values come first; the later tests build frames with Calculate and then damage, swap or
 * shorten them.
 */
#include "util/Crc.h"

#include <QtTest>

class TstCrc : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void checkWholeFrame();
    void everyFlippedBitIsCaught();
    void checkAgainstExpectedBytes();
    void shortInputsAreRejected();
};

void TstCrc::knownValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("order");
    QTest::addColumn<QByteArray>("expected");
    // The checksum of this text is 0x4B37, so low byte first gives 37 4B and high byte first 4B
    // 37.
    QTest::newRow("check string, low first") << QByteArray("123456789") << int(LowByteFirst)
                                             << QByteArray::fromHex("374B");
    QTest::newRow("check string, high first") << QByteArray("123456789") << int(HighByteFirst)
                                              << QByteArray::fromHex("4B37");
    QTest::newRow("read input registers") << QByteArray::fromHex("010475300026") << int(LowByteFirst)
                                          << QByteArray::fromHex("6BD3");
    // Empty data still gives two bytes, not an empty array.
    QTest::newRow("empty") << QByteArray() << int(LowByteFirst) << QByteArray::fromHex("0000");
}

void TstCrc::knownValues()
{
    QFETCH(QByteArray, data);
    QFETCH(int, order);
    QFETCH(QByteArray, expected);
    // The order travels through the table as an int and is cast back here; hex text makes a failed
    // comparison readable.
    QCOMPARE(Crc::Calculate(data, CrcEndianess(order)).toHex(), expected.toHex());
}

void TstCrc::checkWholeFrame()
{
    const QByteArray frame = QByteArray::fromHex("010475300026") + Crc::Calculate(QByteArray::fromHex("010475300026"),
                                                                                     LowByteFirst);
    QVERIFY(Crc::Check(frame, LowByteFirst));
    QVERIFY(!Crc::Check(frame, HighByteFirst));
}

void TstCrc::everyFlippedBitIsCaught()
{
    const QByteArray request = QByteArray::fromHex("0106000A0001");
    const QByteArray frame = request + Crc::Calculate(request, LowByteFirst);
    // The loop covers the checksum as well as the data: 6 + 2 bytes are 64 bits. Bit 13, for
    // example, is mask 0x20 in byte 1.
    for (int bit = 0; bit < frame.size() * 8; ++bit) {
        QByteArray damaged = frame;
        damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
        QVERIFY2(!Crc::Check(damaged, LowByteFirst), qPrintable(QStringLiteral("bit %1").arg(bit)));
    }
}

void TstCrc::checkAgainstExpectedBytes()
{
    const QByteArray data("123456789");
    QVERIFY(Crc::Check(data, QByteArray::fromHex("374B"), LowByteFirst));
    QVERIFY(Crc::Check(data, QByteArray::fromHex("4B37"), HighByteFirst));
    QVERIFY(!Crc::Check(data, QByteArray::fromHex("4B37"), LowByteFirst));
}

void TstCrc::shortInputsAreRejected()
{
    QVERIFY(!Crc::Check(QByteArray(), LowByteFirst));
    QVERIFY(!Crc::Check(QByteArray(1, '\x01'), LowByteFirst));
    // One byte is too short for a checksum, even though 37 is the correct first byte.
    QVERIFY(!Crc::Check(QByteArray("123456789"), QByteArray(1, '\x37'), LowByteFirst));
}

QTEST_GUILESS_MAIN(TstCrc)
#include "tst_Crc.moc"
