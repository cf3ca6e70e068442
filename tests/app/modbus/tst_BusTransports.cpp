/*
 * Drives the Modbus connection code over its transports and checks values, timing, retries,
 * reconnection and error texts. Each test starts a simulator or a small TCP server of its own,
 * opens a Bus on its port name and sends requests through the hub. The end of a request is written
 * by its token into a shared Outcome, while waitFor() runs the event loop until it is there. What
 * really went over the line is then checked from the simulator's log or from the server's sockets.
 */
#include "ReservedPort.h"
#include "UpsSimulator.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/BusTiming.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusModule.h"
#include "modbus/ModbusWorker.h"
#include "util/Crc.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// How an open or a request ended. Both endings set done; success also sets completed and the
// result, failure leaves completed false and fills the message. Until done is set, the other
// fields say nothing.
struct Outcome
{
    bool done = false;
    bool completed = false;
    QString message;
    QVariant result;
};
using OutcomePtr = std::shared_ptr<Outcome>;

// Both callbacks hold a copy of the shared pointer, so the outcome stays alive for a token that
// ends after the caller has let go of it, or after the bus is gone.
Token *observed(const OutcomePtr &outcome)
{
    return Token::Simple(
        [outcome](Token *token) {
            outcome->done = true;
            outcome->completed = true;
            outcome->result = token->result();
        },
        [outcome](Token *, int, const QString &message) {
            outcome->done = true;
            outcome->message = message;
        });
}

// The callbacks need a running event loop, which qWaitFor provides. False means that the time ran
// out, not that the request failed: a failed request gives true, so callers look at completed as
// well.
bool waitFor(const OutcomePtr &outcome, int timeout = 8000)
{
    return QTest::qWaitFor([&] { return outcome->done; }, timeout);
}

// One bus: its hub and connection module, as the programs have them.
class Bus
{
public:
    Bus()
    {
        // The hub is given the address of a member, so a Bus has to stay where it was built.
        hub.registerConnectionModule(0, &module);
    }
    // Starts opening and returns at once; the caller waits on the outcome. The rate of 9600 goes
    // along for network names too, which is why it shows in their error texts.
    OutcomePtr open(const QString &port, const BusTiming &timing = BusTiming())
    {
        auto outcome = std::make_shared<Outcome>();
        hub.openConnection(0, ModbusConnectContent::SetupOpenToken(observed(outcome), 0, port, 9600, timing));
        return outcome;
    }
    // Opens and waits up to 10 s. A failure is logged with its message, since the caller's QVERIFY
    // would show just a false.
    bool openNow(const QString &port, const BusTiming &timing = BusTiming())
    {
        const OutcomePtr opened = open(port, timing);
        if (!waitFor(opened, 10000) || !opened->completed) {
            qWarning("open %s: %s", qPrintable(port), qPrintable(opened->message));
            return false;
        }
        return true;
    }
    // Queues the request without waiting, so a test can have several under way on one bus.
    OutcomePtr request(int address, unsigned long key, Direction direction = Receive, const QVariant &value = 0)
    {
        auto outcome = std::make_shared<Outcome>();
        hub.executeToken(CoreContent::SetupToken(observed(outcome), address, key, direction, value));
        return outcome;
    }
    // Gives the value, or on failure the error text in its place, or "no end" when nothing came
    // within 8 s. A QCOMPARE on it therefore shows the reason of a failure, and a test can also
    // expect an error text directly.
    QVariant read(int address, unsigned long key)
    {
        const OutcomePtr outcome = request(address, key);
        if (!waitFor(outcome))
            return QStringLiteral("no end");
        return outcome->completed ? outcome->result : QVariant(outcome->message);
    }

    // Members are destroyed in reverse order, so the module goes before the hub that was given its
    // address.
    ConnectionHub hub;
    ModbusModule module;
};

// Every key a unit can be read by.
QVector<unsigned long> readableKeys()
{
    // Ping is put in by hand, ahead of the keys that the groups list.
    QVector<unsigned long> keys{Keys::Ping};
    for (unsigned long group : {Keys::CoreGroup, Keys::InformationGroup, Keys::SystemSettingsGroup,
                                Keys::ModeSettingsGroup, Keys::SingleGroup}) {
        for (int key : KeyUtils::groupKeys(group))
            keys << unsigned(key);
    }
    return keys;
}

// Measurements drift slowly in the simulator: two reads a moment apart may differ in their last digit.
bool sameReading(const QVariant &a, const QVariant &b)
{
    // Equal values of whatever type pass here; the tolerance below is for values that both read as
    // numbers. 229 and 230 pass as the same reading, 229 and 231 do not. Byte arrays are kept out
    // of it, because their text could happen to convert to a number.
    if (a == b)
        return true;
    bool numberA = false;
    bool numberB = false;
    const double x = a.toDouble(&numberA);
    const double y = b.toDouble(&numberB);
    return numberA && numberB && a.type() != QVariant::ByteArray && qAbs(x - y) <= 1.0;
}

// socat listening on a port the system chose; its number, from socat's own notice, or 0.
quint16 socatListening(QProcess &socat, int timeout)
{
    static const QRegularExpression notice(QStringLiteral("listening on AF=2 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // The notice can arrive in pieces, so the output is gathered and searched as a whole after
    // each read. The short wait lets the loop look at the clock, and a socat that has exited ends
    // it before the timeout.
    while (clock.elapsed() < timeout && socat.state() != QProcess::NotRunning) {
        socat.waitForReadyRead(100);
        said += socat.readAllStandardError();
        const QRegularExpressionMatch match = notice.match(QString::fromLatin1(said));
        if (match.hasMatch())
            return quint16(match.captured(1).toUInt());
    }
    return 0;
}

// Port 0 lets the system pick a free one, so simulators running side by side do not collide. The
// port names to open are asked from the simulator afterwards, through portOf().
const QStringList TcpListeners = {QStringLiteral("--tcp-rtu"), QStringLiteral("127.0.0.1:0"),
                                  QStringLiteral("--modbus-tcp"), QStringLiteral("127.0.0.1:0")};

// A transport other than the two TCP ones gets the pseudo-terminal. That includes "socat", for
// which the caller puts the bridge's own address in place of it.
QString portOf(const UpsSimulator &simulator, const QString &transport)
{
    if (transport == QLatin1String("tcp-rtu"))
        return simulator.tcpRtuPort();
    if (transport == QLatin1String("modbus-tcp"))
        return simulator.modbusTcpPort();
    return simulator.port();
}

// The "rx"/"tx" lines of the simulator's log with their times (--log-times).
QVector<QPair<QByteArray, int>> timedLines(UpsSimulator &simulator)
{
    // A line such as "rx 01 04 @1234" becomes the pair "rx", 1234. Lines without a time, and those
    // of other kinds, are left out, so neighbours in the result need not be neighbours in the log.
    QVector<QPair<QByteArray, int>> timed;
    for (const QByteArray &line : simulator.lines()) {
        const int at = line.lastIndexOf(" @");
        if (at > 0 && (line.startsWith("rx") || line.startsWith("tx")))
            timed.append({line.left(2), line.mid(at + 2).toInt()});
    }
    return timed;
}

} // namespace

// The three transports against the simulator: a serial port (its pseudo-terminal), RTU frames over TCP and
// Modbus TCP; a socat bridge stands in for a transparent device server.
class TstBusTransports : public QObject
{
    Q_OBJECT

private slots:
    void valuesOverEachTransport_data();
    void valuesOverEachTransport();
    void droppedConnectionRecovers_data();
    void droppedConnectionRecovers();
    void timingHonoured_data();
    void timingHonoured();
    void retriesOnlyForReads();
    void lateRepliesNeverAnswerTheNextRequest_data();
    void lateRepliesNeverAnswerTheNextRequest();
    void transactionMismatchDropped();
    void silentGateway_data();
    void silentGateway();
    void deafGatewayReconnected_data();
    void deafGatewayReconnected();
    void deadUnitIsNoSilence_data();
    void deadUnitIsNoSilence();
    void refusedAndUnresolvable_data();
    void refusedAndUnresolvable();

private:
    // A member, so that it still exists when the row built from its port number in the data
    // function is run.
    ReservedPort m_refusing;
};

void TstBusTransports::valuesOverEachTransport_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("reference");
    QTest::newRow("rtu over tcp") << "tcp-rtu" << "pty";
    QTest::newRow("modbus tcp") << "modbus-tcp" << "pty";
    // The bridge opens the pseudo-terminal itself, so the reference for this row is read over
    // Modbus TCP.
    QTest::newRow("socat bridge") << "socat" << "modbus-tcp";
}

void TstBusTransports::valuesOverEachTransport()
{
    QFETCH(QString, transport);
    QFETCH(QString, reference);
    // One simulator serves the pseudo-terminal and both TCP listeners, so the two buses read the
    // same units.
    UpsSimulator simulator(QStringList{QStringLiteral("--units"), QStringLiteral("1,5")} + TcpListeners);
    QVERIFY(simulator.start());

    QProcess socat;
    QString port = portOf(simulator, transport);
    if (transport == QLatin1String("socat")) {
        // The serial line behind a transparent device server: bytes passed both ways unchanged.
        const QString socatPath = QStandardPaths::findExecutable(QStringLiteral("socat"));
        QVERIFY2(!socatPath.isEmpty(), "socat is installed by scripts/install-deps");
        // The two -d options make socat print notices, and socatListening() finds the port in one
        // of them. The rawer option keeps the terminal from altering bytes of the binary frames.
        socat.start(socatPath, {QStringLiteral("-d"), QStringLiteral("-d"),
                                QStringLiteral("TCP-LISTEN:0,bind=127.0.0.1,reuseaddr"),
                                QStringLiteral("FILE:%1,rawer").arg(simulator.port())});
        QVERIFY(socat.waitForStarted());
        const quint16 listen = socatListening(socat, 30000);
        QVERIFY2(listen != 0, "socat did not say where it listens");
        port = QStringLiteral("tcp://127.0.0.1:%1").arg(listen);
    }
    Bus expected;
    Bus tested;
    QVERIFY(expected.openNow(portOf(simulator, reference)));
    QVERIFY(tested.openNow(port));

    for (int address : {1, 5}) {
        for (unsigned long key : readableKeys()) {
            // The two reads follow each other directly, which keeps the drift between them within
            // what sameReading() allows.
            const QVariant want = expected.read(address, key);
            const QVariant got = tested.read(address, key);
            QVERIFY2(sameReading(want, got), qPrintable(QStringLiteral("unit %1 %2: %3 over %4, %5 over %6")
                                                            .arg(address)
                                                            .arg(KeyUtils::keyName(key), want.toString(), reference,
                                                                 got.toString(), transport)));
        }
    }
    // A write over the transport reaches the unit that the other side reads.
    const OutcomePtr write = tested.request(5, Keys::WorkingMode, Send, 3);
    QVERIFY(waitFor(write));
    QVERIFY2(write->completed, qPrintable(write->message));
    // The other bus may serve its copy of the block read a moment ago first.
    QTRY_COMPARE(expected.read(5, Keys::WorkingMode), QVariant(3));
    // In rows without the bridge socat was not started and there is nothing to stop. Otherwise it
    // is ended and waited for here, before its QProcess is destroyed.
    if (socat.state() != QProcess::NotRunning) {
        socat.kill();
        socat.waitForFinished();
    }
}

void TstBusTransports::droppedConnectionRecovers_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("rtu over tcp") << "tcp-rtu";
    QTest::newRow("modbus tcp") << "modbus-tcp";
}

void TstBusTransports::droppedConnectionRecovers()
{
    QFETCH(QString, transport);
    UpsSimulator simulator(QStringList{QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                                       QStringLiteral("drop-connection,unit=1,skip=2")}
                           + TcpListeners);
    QVERIFY(simulator.start());
    Bus bus;
    QVERIFY(bus.openNow(portOf(simulator, transport)));
    // The spies are set after the opening and before the fault, so that they count the loss and
    // the recovery and nothing earlier.
    QSignalSpy lost(&bus.hub, &ConnectionHub::disconnected);
    QSignalSpy restored(&bus.hub, &ConnectionHub::reconnected);
    // These two use up the fault's skip=2. The answer is unit 1, function 4, two data bytes and
    // the value 4; it has the same form for both transports, without checksum or TCP header.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(bus.read(1, Keys::Ping).toByteArray().toHex(' '), QByteArray("01 04 02 00 04"));
    // The gateway closes the connection instead of answering: a lost port, opened again by itself.
    const OutcomePtr dropped = bus.request(1, Keys::Ping);
    QVERIFY(waitFor(dropped));
    // The request that met the drop fails; it is not carried over to the new connection.
    QVERIFY(!dropped->completed);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    // Opening again is tried after ReopenInterval, so the wait has to be longer than that.
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, ModbusWorker::ReopenInterval + 5000);
    QCOMPARE(bus.read(1, Keys::Ping).toByteArray().toHex(' '), QByteArray("01 04 02 00 04"));
    // One connection from the opening and one from the recovery. A row uses one of the two
    // transports, so the other count adds 0.
    QCOMPARE(simulator.count("-- modbus-tcp connection accepted") + simulator.count("-- tcp-rtu connection accepted"), 2);
}

void TstBusTransports::timingHonoured_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("replyWait");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("answered");

    // The network's default reply wait is longer than the serial port's.
    QTest::newRow("serial default, late reply") << "pty" << 0 << 0 << 800 << false;
    // 800 ms lies between the defaults of 500 for serial and 1500 for network: the same delay
    // expires in the row above and is answered here.
    QTest::newRow("network default, same reply") << "tcp-rtu" << 0 << 0 << 800 << true;
    QTest::newRow("modbus tcp default, same reply") << "modbus-tcp" << 0 << 0 << 800 << true;
    QTest::newRow("longer wait chosen on serial") << "pty" << 1200 << 0 << 800 << true;
    // The reply at 600 ms would be in time for the default of 1500, so the failure shows that the
    // chosen 300 is used.
    QTest::newRow("shorter wait chosen on network") << "modbus-tcp" << 300 << 0 << 600 << false;
    QTest::newRow("gap on serial") << "pty" << 0 << 150 << 0 << true;
    // Without a gap chosen, a serial line still gets the 3.5 characters (4.0 ms at 9600 Bd) that end a frame.
    QTest::newRow("frame silence on serial") << "pty" << 0 << -4 << 0 << true;
    QTest::newRow("gap on modbus tcp") << "modbus-tcp" << 0 << 250 << 0 << true;
}

void TstBusTransports::timingHonoured()
{
    QFETCH(QString, transport);
    QFETCH(int, replyWait);
    QFETCH(int, gap);
    QFETCH(int, delay);
    QFETCH(bool, answered);

    QStringList arguments = QStringList{QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--log-times")}
                            + TcpListeners;
    // The log-times option stays on for all rows; the delay is added for those that test the reply
    // wait.
    if (delay > 0)
        arguments << QStringLiteral("--fault") << QStringLiteral("delay,unit=1,ms=%1").arg(delay);
    UpsSimulator simulator(arguments);
    QVERIFY(simulator.start());
    BusTiming timing;
    timing.setReplyWait(replyWait);
    // A negative gap is a mark for the check further down and not a setting: -4 becomes 0 here,
    // which is no gap chosen.
    timing.setRequestGap(qMax(gap, 0));
    Bus bus;
    QVERIFY(bus.openNow(portOf(simulator, transport), timing));

    const OutcomePtr first = bus.request(1, Keys::Ping);
    QVERIFY(waitFor(first));
    QCOMPARE(first->completed, answered);
    if (!answered)
        QCOMPARE(first->message, QStringLiteral("Expired on waiting answer from device"));
    QVector<OutcomePtr> more;
    // Queued together, so that the gap between them is set by the bus and not by this test. They
    // must succeed even when the first request expired, so its late reply may not be taken for one
    // of theirs.
    for (int i = 0; i < 3; ++i)
        more << bus.request(1, Keys::RectifierElapsedTime);
    for (const OutcomePtr &outcome : more) {
        QVERIFY(waitFor(outcome));
        QVERIFY2(outcome->completed, qPrintable(outcome->message));
        QCOMPARE(outcome->result, QVariant(1200));
    }
    if (gap == 0)
        return;
    // Each request leaves the bus quiet for the gap after the reply before it (a negative gap: that long without
    // one chosen; the log's times are whole milliseconds).
    const int least = gap > 0 ? gap - 5 : -gap - 1;
    const auto lines = timedLines(simulator);
    int checked = 0;
    for (int i = 1; i < lines.size(); ++i) {
        // Quiet time is measured from a reply to the request right after it; other pairs of lines
        // say nothing about the gap.
        if (lines.at(i).first != "rx" || lines.at(i - 1).first != "tx")
            continue;
        const int quiet = lines.at(i).second - lines.at(i - 1).second;
        // A gap of 150 asks for at least 145 ms, and the mark -4 for at least 3 ms, as rounding to
        // whole milliseconds can take one away.
        QVERIFY2(quiet >= least, qPrintable(QStringLiteral("%1 ms between a reply and the next request").arg(quiet)));
        ++checked;
    }
    // Four requests, the ping and three reads, leave three pauses between them. Without this count
    // the loop could pass having compared nothing.
    QCOMPARE(checked, 3);
}

void TstBusTransports::retriesOnlyForReads()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                            QStringLiteral("silent,unit=1,count=2")});
    QVERIFY(simulator.start());
    BusTiming timing;
    // Two retries come on top of the first try, which makes three tries, one more than the
    // simulator leaves silent.
    timing.setRetries(2);
    Bus bus;
    QVERIFY(bus.openNow(simulator.port(), timing));
    // Two silent tries, the third answered.
    QCOMPARE(bus.read(1, Keys::RectifierElapsedTime), QVariant(1200));
    // Function 3 reads registers: the log must show all three tries, not just the one that was
    // answered.
    QCOMPARE(simulator.count("rx 01 03"), 3);

    // A write is sent once, whatever became of it.
    UpsSimulator writes({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                         QStringLiteral("silent,unit=1,register=40003,count=5")});
    QVERIFY(writes.start());
    Bus writer;
    QVERIFY(writer.openNow(writes.port(), timing));
    const OutcomePtr write = writer.request(1, Keys::WorkingMode, Send, 2);
    QVERIFY(waitFor(write));
    QCOMPARE(write->message, QStringLiteral("Expired on waiting answer from device"));
    // Function 6 writes one register. The timing still has two retries, and the fault is silent
    // for up to five requests, so a repeated write would show here as more than 1.
    QCOMPARE(writes.count("rx 01 06"), 1);
}

void TstBusTransports::lateRepliesNeverAnswerTheNextRequest_data()
{
    // In each row the delay is longer than the reply wait: 700 against the serial default of 500,
    // and 600 against 400. Each delayed reply is thus a late one.
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("replyWait");
    QTest::addColumn<int>("delay");
    QTest::newRow("serial") << "pty" << 0 << 700;
    QTest::newRow("rtu over tcp") << "tcp-rtu" << 400 << 600;
    QTest::newRow("modbus tcp") << "modbus-tcp" << 400 << 600;
}

void TstBusTransports::lateRepliesNeverAnswerTheNextRequest()
{
    QFETCH(QString, transport);
    QFETCH(int, replyWait);
    QFETCH(int, delay);
    // Replies come after the reply wait now and then; the delays are told in the log.
    UpsSimulator simulator(QStringList{QStringLiteral("--units"), QStringLiteral("1,2"), QStringLiteral("--fault"),
                                       QStringLiteral("delay,rate=0.3,ms=%1").arg(delay)}
                           + TcpListeners);
    QVERIFY(simulator.start());
    BusTiming timing;
    timing.setReplyWait(replyWait);
    Bus bus;
    QVERIFY(bus.openNow(portOf(simulator, transport), timing));
    // Requests that differ from one to the next: a late reply cannot pass for the answer of the next.
    struct Asked
    {
        int address;
        unsigned long key;
        QVariant value;
    };
    const QVector<Asked> cycle = {{1, Keys::RectifierElapsedTime, 1200},
                                  {2, Keys::Ping, QByteArray::fromHex("0204020004")},
                                  {1, Keys::Ping, QByteArray::fromHex("0104020004")},
                                  {2, Keys::RectifierElapsedTime, 1200}};
    int failed = 0;
    const int rounds = 24;
    for (int i = 0; i < rounds; ++i) {
        // The 24 rounds go through the four entries six times. The step from the last entry back
        // to the first changes the unit, so neighbours differ there as well.
        const Asked &asked = cycle.at(i % cycle.size());
        const OutcomePtr outcome = bus.request(asked.address, asked.key);
        QVERIFY(waitFor(outcome));
        // An expired request is allowed and counted, but a request that completes must carry its
        // own value.
        if (outcome->completed)
            QCOMPARE(outcome->result, asked.value);
        else
            ++failed;
    }
    // Each late reply costs its own exchange and no other.
    const int late = simulator.count("-- unit 1 late") + simulator.count("-- unit 2 late");
    // Delays come by chance, and with none of them the comparison below would hold as 0 against 0
    // and prove nothing.
    QVERIFY(late > 0);
    QCOMPARE(failed, late);
}

void TstBusTransports::transactionMismatchDropped()
{
    UpsSimulator simulator(QStringList{QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                                       QStringLiteral("wrong-transaction,unit=1")}
                           + TcpListeners);
    QVERIFY(simulator.start());
    Bus bus;
    QVERIFY(bus.openNow(simulator.modbusTcpPort()));
    QElapsedTimer elapsed;
    elapsed.start();
    const OutcomePtr first = bus.request(1, Keys::Ping);
    QVERIFY(waitFor(first));
    QVERIFY(!first->completed);
    // The first request on the connection has id 1; the reply comes back with 2 and is not
    // accepted as its answer.
    QCOMPARE(first->message, QStringLiteral("Transaction id mismatch error: request id 1, reply id 2"));
    // The wrong reply may not stretch the exchange beyond its normal limit; the 500 ms are slack
    // for the machine.
    QVERIFY(elapsed.elapsed() <= ModbusWorker::ExchangeLimit(9600, BusTiming::NetworkReplyWait) + 500);
    // The same connection goes on working after the mismatch.
    QCOMPARE(bus.read(1, Keys::RectifierElapsedTime), QVariant(1200));

    // A length field that disagrees with the frame fails that exchange only.
    UpsSimulator damaged(QStringList{QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                                     QStringLiteral("bad-crc,unit=1")}
                         + TcpListeners);
    // Modbus TCP frames carry no checksum, so over this transport the bad-crc fault shows up in
    // the length field. A reply with one register has 5 bytes after that field: unit, function,
    // byte count and two of data. The damaged header says 6.
    QVERIFY(damaged.start());
    Bus other;
    QVERIFY(other.openNow(damaged.modbusTcpPort()));
    QCOMPARE(other.read(1, Keys::RectifierElapsedTime),
             QVariant(QStringLiteral("Length field mismatch error: length 6, the reply calls for 5")));
    QCOMPARE(other.read(1, Keys::RectifierElapsedTime), QVariant(1200));
}

void TstBusTransports::silentGateway_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("rtu over tcp") << "tcp";
    QTest::newRow("modbus tcp") << "modbus-tcp";
}

void TstBusTransports::silentGateway()
{
    QFETCH(QString, scheme);
    // Accepts the connection, reads what comes, never answers.
    QTcpServer gateway;
    QVERIFY(gateway.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    // One signal can stand for several waiting connections, so they are taken until none is left.
    connect(&gateway, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *client = gateway.nextPendingConnection()) {
            clients << client;
            connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        }
    });
    // Held by pointer so that the test can destroy the bus at a chosen moment and time it.
    auto bus = std::make_unique<Bus>();
    QVERIFY(bus->openNow(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(gateway.serverPort())));
    QElapsedTimer elapsed;
    elapsed.start();
    const OutcomePtr ping = bus->request(1, Keys::Ping);
    // Waits behind the ping, and is still unanswered when the bus is destroyed below.
    const OutcomePtr queued = bus->request(1, Keys::RectifierElapsedTime);
    QVERIFY(waitFor(ping, 10000));
    QCOMPARE(ping->message, QStringLiteral("Expired on waiting answer from device"));
    QVERIFY(elapsed.elapsed() <= ModbusWorker::ExchangeLimit(9600, BusTiming::NetworkReplyWait) + 500);
    // Leaving waits for the exchange under way at most, never for the gateway.
    elapsed.restart();
    bus.reset();
    QVERIFY2(elapsed.elapsed() <= ModbusWorker::ExchangeLimit(9600, BusTiming::NetworkReplyWait) + 500,
             qPrintable(QString::number(elapsed.elapsed())));
    // Destroying the bus must end the requests it still holds, as failures, so that nobody waits
    // on them for ever.
    QVERIFY(waitFor(queued));
    QVERIFY(!queued->completed);
}

void TstBusTransports::deafGatewayReconnected_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("rtu over tcp") << "tcp";
    QTest::newRow("modbus tcp") << "modbus-tcp";
}

// A gateway that keeps its connections open and answers nothing: given up after the silence limit, told lost
// once however often it is tried again, and restored by the first answer on a new connection.
void TstBusTransports::deafGatewayReconnected()
{
    QFETCH(QString, scheme);
    QTcpServer gateway;
    QVERIFY(gateway.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    bool answering = false;
    connect(&gateway, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *client = gateway.nextPendingConnection()) {
            clients << client;
            // The flag is captured by reference: setting it later changes the behaviour of sockets
            // that are already connected.
            connect(client, &QTcpSocket::readyRead, client, [&answering, client, scheme] {
                const QByteArray request = client->readAll();
                if (!answering)
                    return;
                // A ping's answer, in the form of the transport.
                const QByteArray pdu = QByteArray::fromHex("04020004");
                // For Modbus TCP the transaction and protocol ids, the first 4 bytes, are copied
                // from the request, followed by length 5: the unit byte at index 6 and the 4 bytes
                // of the answer. An RTU frame is the unit, the same 4 bytes and their checksum,
                // low byte first.
                if (scheme == QLatin1String("modbus-tcp"))
                    client->write(request.left(4) + QByteArray::fromHex("0005") + request.mid(6, 1) + pdu);
                else
                    client->write(QByteArray(1, request.at(0)) + pdu + Crc::Calculate(QByteArray(1, request.at(0)) + pdu, LowByteFirst));
            });
        }
    });
    Bus bus;
    // Short intervals for opening again and for the reply wait keep the silence limit, and with it
    // the test, short.
    bus.module.setReopenInterval(100);
    BusTiming timing;
    timing.setReplyWait(100);
    QVERIFY(bus.openNow(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(gateway.serverPort()), timing));
    QSignalSpy lost(&bus.hub, &ConnectionHub::disconnected);
    QSignalSpy restored(&bus.hub, &ConnectionHub::reconnected);
    QElapsedTimer silent;
    silent.start();
    // Polling on: a ping whenever the last has ended.
    while (clients.size() < 3) {
        // The loop ends at the third connection, by which time the first two have been given up.
        const OutcomePtr ping = bus.request(1, Keys::Ping);
        QVERIFY(waitFor(ping));
        QVERIFY(!ping->completed);
        QVERIFY2(silent.elapsed() < 20000, "no new connection after the silence");
    }
    // Two connections were given up, but the loss is told once. A new connection alone does not
    // count as restored, since nothing has answered on it yet.
    QCOMPARE(lost.count(), 1);
    QCOMPARE(restored.count(), 0);
    // The limit is worked out for a reply wait of 100 and no retries, as set above; giving up
    // earlier would be too hasty.
    QVERIFY(silent.elapsed() >= ModbusWorker::SilenceLimit(100, 0));
    // The old connections are closed, not left open beside the new one.
    QTRY_COMPARE(std::count_if(clients.cbegin(), clients.cend(),
                               [](QTcpSocket *client) { return client->state() == QAbstractSocket::ConnectedState; }),
                 std::ptrdiff_t(1));
    answering = true;
    // Repeated until it succeeds, because a ping may still fall between two connections.
    QTRY_VERIFY_WITH_TIMEOUT(bus.read(1, Keys::Ping).toByteArray().toHex(' ') == QByteArray("01 04 02 00 04"), 10000);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(lost.count(), 1);
}

void TstBusTransports::deadUnitIsNoSilence_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("rtu over tcp") << "tcp-rtu";
    QTest::newRow("modbus tcp") << "modbus-tcp";
}

// A unit that never answers, with all its tries, beside one that does: the connection is kept.
void TstBusTransports::deadUnitIsNoSilence()
{
    QFETCH(QString, transport);
    // The simulator has unit 1 alone, so requests to unit 2 go unanswered.
    UpsSimulator simulator(QStringList{QStringLiteral("--units"), QStringLiteral("1")} + TcpListeners);
    QVERIFY(simulator.start());
    Bus bus;
    BusTiming timing;
    timing.setReplyWait(100);
    // The most retries make the longest silence that one dead unit can cause.
    timing.setRetries(BusTiming::MaxRetries);
    QVERIFY(bus.openNow(portOf(simulator, transport), timing));
    QSignalSpy lost(&bus.hub, &ConnectionHub::disconnected);
    QElapsedTimer running;
    running.start();
    // Running for twice the silence limit would show a loss if the time spent on unit 2 were
    // simply added up. Each round ends with an answer from unit 1, which has to start the silence
    // afresh.
    while (running.elapsed() < 2 * ModbusWorker::SilenceLimit(100, BusTiming::MaxRetries)) {
        QCOMPARE(bus.read(2, Keys::Ping), QVariant(QStringLiteral("Expired on waiting answer from device")));
        QCOMPARE(bus.read(1, Keys::Ping).toByteArray().toHex(' '), QByteArray("01 04 02 00 04"));
    }
    QCOMPARE(lost.count(), 0);
    // A single accepted connection also rules out a change of connection that no signal told.
    QCOMPARE(simulator.count("-- modbus-tcp connection accepted") + simulator.count("-- tcp-rtu connection accepted"), 1);
}

void TstBusTransports::refusedAndUnresolvable_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    const quint16 closed = m_refusing.port();
    // A port of 0 would make the refused row's address invalid, and the row would then test the
    // wrong error.
    QVERIFY(closed != 0);
    QTest::newRow("refused") << QStringLiteral("tcp://127.0.0.1:%1").arg(closed)
                             << QStringLiteral("Can't open tcp://127.0.0.1:%1 (9600), error 0 : Connection refused")
                                    .arg(closed);
    // The invalid top-level domain is reserved and does not resolve, so this row needs no
    // particular network.
    QTest::newRow("unknown host") << QStringLiteral("modbus-tcp://no-such-gateway.invalid")
                                  << QStringLiteral("Can't open modbus-tcp://no-such-gateway.invalid (9600), error 2 : "
                                                    "Host not found");
    // This row and the next fail on the name itself, and the message tells which form would be
    // accepted.
    QTest::newRow("no port") << QStringLiteral("tcp://127.0.0.1")
                             << QStringLiteral("\"tcp://127.0.0.1\" is not an address of RTU over TCP: use "
                                               "tcp://HOST:PORT.");
    QTest::newRow("unknown scheme") << QStringLiteral("udp://127.0.0.1:502")
                                    << QStringLiteral("\"udp://127.0.0.1:502\" is not a port name: use a device path, "
                                                      "tcp://HOST:PORT, modbus-tcp://HOST[:PORT] or "
                                                      "modbus-tls://HOST[:PORT].");
}

void TstBusTransports::refusedAndUnresolvable()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    Bus bus;
    int opened = 0;
    // Counts openings told by the hub; a failed one must not be announced.
    connect(&bus.hub, &ConnectionHub::connectionOpened, this, [&opened] { ++opened; });
    const OutcomePtr outcome = bus.open(port);
    // Longer than the connect timeout, so that an attempt which runs into it still ends with its
    // own message.
    QVERIFY(waitFor(outcome, ModbusWorker::ConnectTimeout + 5000));
    QVERIFY(!outcome->completed);
    QCOMPARE(outcome->message, message);
    QCOMPARE(opened, 0);
    // The module must also see itself as not connected, beside the failure told to the caller.
    QVERIFY(!bus.module.isConnected());
}

QTEST_GUILESS_MAIN(TstBusTransports)
#include "tst_BusTransports.moc"
