#include "modbus/ModbusReply.h"
#include "modbus/ModbusReplyCollector.h"
#include "util/Crc.h"

#include <QtTest>

namespace {

QByteArray withCrc(const QByteArray &bytes)
{
    return bytes + Crc::Calculate(bytes, LowByteFirst);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Feeds the chunks one by one as the worker does, honouring wanted(); stops once complete.
QByteArray collect(ModbusReplyCollector &collector, const QList<QByteArray> &chunks)
{
    for (const QByteArray &chunk : chunks) {
        if (collector.isComplete())
            break;
        QByteArray rest = chunk;
        while (!rest.isEmpty() && !collector.isComplete()) {
            const int taken = qMin(rest.size(), collector.wanted());
            collector.append(rest.left(taken));
            rest = rest.mid(taken);
        }
    }
    return collector.reply();
}

} // namespace

Q_DECLARE_METATYPE(ModbusReply::Status)

class TstModbusReply : public QObject
{
    Q_OBJECT

private slots:
    void collection_data();
    void collection();
    void lengthKnownFromTheHeader();
    void evaluation_data();
    void evaluation();
};

void TstModbusReply::collection_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("surplus");

    const QByteArray read38 = withCrc(hex("010475300026"));
    QCOMPARE(read38, hex("010475300026 6bd3"));
    QByteArray block = hex("01044c") + QByteArray(76, '\x11');
    block = withCrc(block);
    QTest::newRow("block in pieces awaits 81 bytes")
        << read38 << QList<QByteArray>{block.left(3), block.mid(3, 40), block.mid(43)} << 81 << block << false;

    QTest::newRow("noise before the address is dropped")
        << read38 << QList<QByteArray>{hex("ff00") + block} << 81 << block << false;

    QTest::newRow("noise without the address is dropped whole")
        << read38 << QList<QByteArray>{hex("fefe"), block} << 81 << block << false;

    const QByteArray exception = hex("018402c2c1");
    QTest::newRow("exception ends after five bytes")
        << read38 << QList<QByteArray>{exception, hex("0000")} << 5 << exception << false;
    QTest::newRow("bytes behind an exception in the same read stay out")
        << read38 << QList<QByteArray>{exception + hex("0000")} << 5 << exception << true;

    const QByteArray ping = withCrc(hex("010475800001"));
    const QByteArray pong = withCrc(hex("0104020004"));
    QTest::newRow("second frame in the same read is cut off")
        << ping << QList<QByteArray>{pong + pong} << 7 << pong << true;
    QTest::newRow("frame length comes from the reply's own header")
        << withCrc(hex("01069c410005")) << QList<QByteArray>{pong} << 7 << pong << false;

    const QByteArray write = withCrc(hex("01069c410005"));
    QTest::newRow("write echo is eight bytes") << write << QList<QByteArray>{write + hex("01")} << 8 << write << false;

    QTest::newRow("three bytes of a write, zeros after")
        << write << QList<QByteArray>{write.left(3)} << 8 << write.left(3) + QByteArray(5, '\0') << false;

    // A realignment moves bytes forward; what lay behind them stays in the buffer.
    QTest::newRow("realigned write keeps trailing bytes")
        << write << QList<QByteArray>{hex("5566") + write.left(6)} << 8
        << write.left(6) + write.mid(4, 2) << false;

    const QByteArray device200 = withCrc(hex("c8040200" "04"));
    QTest::newRow("noise holding the address byte misleads the realignment")
        << write << QList<QByteArray>{hex("5501") + write.left(6)} << 8 << hex("0101069c41000505") << false;

    QTest::newRow("address 200") << withCrc(hex("c80475900001")) << QList<QByteArray>{device200} << 7
                                 << device200 << false;
}

void TstModbusReply::collection()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, expected);
    QFETCH(QByteArray, reply);
    QFETCH(bool, surplus);

    ModbusReplyCollector collector(request);
    QCOMPARE(collector.expected(), quint8(request.at(1)) == 6 ? 8 : 268);
    const QByteArray collected = collect(collector, chunks);
    QCOMPARE(collector.expected(), expected);
    QCOMPARE(collected.toHex(' '), reply.toHex(' '));
    QCOMPARE(collector.hasSurplus(), surplus);
}

void TstModbusReply::lengthKnownFromTheHeader()
{
    // The worker may sleep through a reply's wire time only once the reply itself has said how long it is.
    ModbusReplyCollector read(hex("0104753000031a3b"));
    QVERIFY(!read.isLengthKnown());
    read.append(hex("ff01"));
    QVERIFY(!read.isLengthKnown());
    read.append(hex("04"));
    QVERIFY(!read.isLengthKnown());
    read.append(hex("06"));
    QVERIFY(read.isLengthKnown());
    QCOMPARE(read.expected(), 11);

    ModbusReplyCollector refused(hex("0104753000031a3b"));
    refused.append(hex("0184"));
    QVERIFY(refused.isLengthKnown());
    QCOMPARE(refused.expected(), 5);

    ModbusReplyCollector written(hex("010650000001aabb"));
    QVERIFY(!written.isLengthKnown());
    written.append(hex("0106"));
    QVERIFY(written.isLengthKnown());
    QCOMPARE(written.expected(), 8);
}

void TstModbusReply::evaluation_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ModbusReply::Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("data");

    const QByteArray ping = withCrc(hex("010475500001"));
    const QByteArray answer = withCrc(hex("0104020004"));
    QTest::newRow("success") << ping << answer << ModbusReply::Success << QString() << hex("0104020004");
    QTest::newRow("other address, correct crc")
        << ping << withCrc(hex("0204020004")) << ModbusReply::AddressMismatch
        << QStringLiteral("Server id mismatch error: request id 1, reply id 2") << QByteArray();
    QTest::newRow("addresses above 127 stay unsigned")
        << withCrc(hex("c80475500001")) << withCrc(hex("c9040200 04")) << ModbusReply::AddressMismatch
        << QStringLiteral("Server id mismatch error: request id 200, reply id 201") << QByteArray();
    QByteArray damaged = answer;
    damaged[4] = '\x05';
    QTest::newRow("damaged") << ping << damaged << ModbusReply::ChecksumError << QStringLiteral("Control sum error")
                             << QByteArray();
    QTest::newRow("exception") << ping << hex("018402c2c1") << ModbusReply::DeviceException
                               << QStringLiteral("Controller returns error 01 84 02 c2 c1") << QByteArray();
    QTest::newRow("truncated write zero-filled")
        << withCrc(hex("01069c410005")) << hex("01069c0000000000") << ModbusReply::ChecksumError
        << QStringLiteral("Control sum error") << QByteArray();
    QTest::newRow("exception of another function")
        << withCrc(hex("010375300001")) << withCrc(hex("018402")) << ModbusReply::FunctionMismatch
        << QStringLiteral("Function code mismatch error: request function 3, reply function 132") << QByteArray();
    QTest::newRow("reply under another function code")
        << withCrc(hex("010375300001")) << answer << ModbusReply::FunctionMismatch
        << QStringLiteral("Function code mismatch error: request function 3, reply function 4") << QByteArray();
    QTest::newRow("one register asked, two delivered")
        << ping << withCrc(hex("01040400040005")) << ModbusReply::LengthMismatch
        << QStringLiteral("Byte count mismatch error: 2 bytes asked, reply with 4") << QByteArray();
    QTest::newRow("block reply one register short")
        << withCrc(hex("010475300026")) << withCrc(hex("01044a") + QByteArray(74, '\0')) << ModbusReply::LengthMismatch
        << QStringLiteral("Byte count mismatch error: 76 bytes asked, reply with 74") << QByteArray();
    QTest::newRow("byte count that the frame does not hold")
        << ping << withCrc(hex("010402000400")) << ModbusReply::LengthMismatch
        << QStringLiteral("Byte count mismatch error: 2 bytes asked, reply with 2") << QByteArray();
    const QByteArray write = withCrc(hex("01069c410005"));
    QTest::newRow("write echoed") << write << write << ModbusReply::Success << QString() << hex("01069c410005");
    QTest::newRow("write echoed with another value")
        << write << withCrc(hex("01069c410004")) << ModbusReply::EchoMismatch
        << QStringLiteral("Write echo mismatch error: request 01 06 9c 41 00 05, reply 01 06 9c 41 00 04")
        << QByteArray();
    QTest::newRow("write echoed for another register")
        << write << withCrc(hex("01069c420005")) << ModbusReply::EchoMismatch
        << QStringLiteral("Write echo mismatch error: request 01 06 9c 41 00 05, reply 01 06 9c 42 00 05")
        << QByteArray();
}

void TstModbusReply::evaluation()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(ModbusReply::Status, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, data);

    const ModbusReply result = ModbusReply::Evaluate(request, reply);
    QCOMPARE(result.status(), status);
    QCOMPARE(result.errorMessage(), message);
    QCOMPARE(result.data().toHex(' '), data.toHex(' '));
}

QTEST_GUILESS_MAIN(TstModbusReply)
#include "tst_ModbusReply.moc"
