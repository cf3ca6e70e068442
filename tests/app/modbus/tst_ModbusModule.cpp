/*
 * Drives the Modbus module end to end: a request goes as a token through the hub to the module,
 * out on a serial port to a simulated device, and its end comes back through the token's callbacks
 * into an Outcome. Tests check two sides, what the caller was told and which frames the simulator
 * counted as received. Most start with connectBus(), queue requests with request() and then spin
 * the event loop in waitFor(). Faults are chosen by the simulator's arguments, so a test that
 * needs one must name it before the port is opened.
 */
#include "UpsSimulator.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/ExchangeFailure.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusDataBufferBase.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusModule.h"
#include "modbus/ModbusWorker.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// How one token ended. done is set on success and on failure, completed on success alone, so done
// without completed means failure. In a success code, reason and message keep their starting
// values, which is why the rows of faults_data() that succeed list Other as their reason.
struct Outcome
{
    bool done = false;
    bool completed = false;
    int code = 0;
    int reason = ExchangeFailure::Other;
    QString message;
    QVariant result;
    QStringList debug;
};
using OutcomePtr = std::shared_ptr<Outcome>;

// Makes a token whose three callbacks write to the outcome. Each callback holds its own shared
// pointer, so the Outcome lives on even if the token ends after the test has let go of it. Result
// and reason are copied out inside the callbacks, and no pointer to the token is kept.
Token *observed(const OutcomePtr &outcome)
{
    return Token::Simple(
        [outcome](Token *token) {
            outcome->done = true;
            outcome->completed = true;
            outcome->result = token->result();
        },
        [outcome](Token *token, int code, const QString &message) {
            outcome->done = true;
            outcome->code = code;
            outcome->reason = ExchangeFailure::Of(token);
            outcome->message = message;
        },
        [outcome](Token *, const QString &message) { outcome->debug << message; });
}

// Runs the event loop until the token has ended or the time is up. True means only that it ended,
// perhaps in failure, so callers that need success check completed as well. Without the running
// loop, callbacks delivered through it would not arrive.
bool waitFor(const OutcomePtr &outcome, int timeout = 5000)
{
    return QTest::qWaitFor([&] { return outcome->done; }, timeout);
}

// The simulator's record of one block read: address 01, function 04, first register 0x7530 =
// 30000, 0x0026 = 38 registers. Tests count it to tell a real read from a value served out of the
// buffer.
const QByteArray CoreBlockRequest("rx 01 04 75 30 00 26");

} // namespace

// The real module, worker and buffers, through the hub, against the simulator on a pseudo-terminal.
class TstModbusModule : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void openAndClose();
    void openMissingPort();
    void openWhileConnectedFails();
    void requestWhileDisconnected();
    void ping();
    void blockReadsDecode();
    void singleRegisterReads();
    void settingWritesReadBack();
    void readAfterWrite_data();
    void readAfterWrite();
    void commandsAct();
    void rejectedKeys();
    void blockReadIsShared();
    void reconnectMakesBuffersStale();
    void faults_data();
    void faults();
    void failedBlockExpiresMarkersOnly();
    void blockOfWrongSize();
    void wireTrust_data();
    void wireTrust();
    void destroyingModuleIsBoundedOnABabblingLine();
    void markerBehindTimeoutsIsServed();
    void portLossAndRecovery();
    void closeClearsQueue();
    void destroyingModuleFinishesExchange();

private:
    // Starts the simulator and opens its port, or the given name of it (its --link).
    bool connectBus(const QStringList &arguments = {QStringLiteral("--units"), QStringLiteral("1,2,200")},
                    const QString &portName = {});
    OutcomePtr request(int address, unsigned long key, Direction direction = Receive, const QVariant &value = 0);
    OutcomePtr open(const QString &port);
    OutcomePtr close();

    // All three are null until a test creates them. The hub is handed a plain pointer to the
    // module, and ownership stays here.
    std::unique_ptr<UpsSimulator> m_simulator;
    std::unique_ptr<ModbusModule> m_module;
    std::unique_ptr<ConnectionHub> m_hub;
};

void TstModbusModule::cleanup()
{
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no port or simulator is carried into the next. The module goes first, while the simulator is
    // still there to answer an exchange in progress. Resetting a null pointer does nothing, which
    // suits tests that create only some of the three.
    m_module.reset();
    m_hub.reset();
    m_simulator.reset();
}

// False if the simulator does not start or the open fails or takes too long; callers wrap the call
// in QVERIFY, because everything after it needs an open port. Hub, module and simulator are made
// anew on each call.
bool TstModbusModule::connectBus(const QStringList &arguments, const QString &portName)
{
    m_simulator = std::make_unique<UpsSimulator>(arguments);
    if (!m_simulator->start())
        return false;
    m_hub = std::make_unique<ConnectionHub>();
    m_module = std::make_unique<ModbusModule>();
    // The number must be the one that open() passes to openConnection().
    m_hub->registerConnectionModule(0, m_module.get());
    const OutcomePtr opened = open(portName.isEmpty() ? m_simulator->port() : portName);
    return waitFor(opened) && opened->completed;
}

OutcomePtr TstModbusModule::open(const QString &port)
{
    auto outcome = std::make_shared<Outcome>();
    // The timing tests pass the same 9600 to ModbusWorker::ExchangeLimit(), so a change of speed
    // here has to be made there too.
    m_hub->openConnection(0, ModbusConnectContent::SetupOpenToken(observed(outcome), 0, port, 9600));
    return outcome;
}

OutcomePtr TstModbusModule::close()
{
    auto outcome = std::make_shared<Outcome>();
    m_hub->closeConnection(observed(outcome));
    return outcome;
}

OutcomePtr TstModbusModule::request(int address, unsigned long key, Direction direction, const QVariant &value)
{
    auto outcome = std::make_shared<Outcome>();
    // The call does not wait for an answer. Tests rely on this to queue several requests before
    // looking at the first outcome.
    m_hub->executeToken(CoreContent::SetupToken(observed(outcome), address, key, direction, value));
    return outcome;
}

void TstModbusModule::openAndClose()
{
    // Built by hand instead of with connectBus(), so that the slot for connectionOpened is in
    // place before the port opens.
    m_simulator = std::make_unique<UpsSimulator>();
    QVERIFY(m_simulator->start());
    m_hub = std::make_unique<ConnectionHub>();
    m_module = std::make_unique<ModbusModule>();
    m_hub->registerConnectionModule(0, m_module.get());
    QString openedPort;
    int openedBaud = 0;
    connect(m_hub.get(), &ConnectionHub::connectionOpened, this, [&](QVariantMap *attributes) {
        // The values are copied while the signal is handled; the pointer to the map is not kept.
        openedPort = attributes->value(QStringLiteral("ConnectionString")).toString();
        openedBaud = attributes->value(QStringLiteral("BaudRate")).toInt();
    });
    // The spy has to exist before the close, since it counts only signals sent after its creation.
    QSignalSpy closed(m_hub.get(), &ConnectionHub::connectionClosed);

    const OutcomePtr opened = open(m_simulator->port());
    QVERIFY(waitFor(opened));
    QVERIFY2(opened->completed, qPrintable(opened->message));
    QCOMPARE(openedPort, m_simulator->port());
    QCOMPARE(openedBaud, 9600);
    QVERIFY(m_module->isConnected());

    const OutcomePtr closing = close();
    QVERIFY(waitFor(closing));
    QVERIFY(closing->completed);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_module->isConnected());
    QVERIFY(m_hub->currentModule() == nullptr);
}

void TstModbusModule::openMissingPort()
{
    m_hub = std::make_unique<ConnectionHub>();
    m_module = std::make_unique<ModbusModule>();
    m_hub->registerConnectionModule(0, m_module.get());
    const QString missing = QStringLiteral("/dev/vantrel-no-such-port");
    // Opening the same missing port directly yields the error number and text of the system the
    // test runs on, so the expected message need not be fixed for one platform or language.
    QSerialPort probe(missing);
    QVERIFY(!probe.open(QIODevice::ReadWrite));

    const OutcomePtr opened = open(missing);
    QVERIFY(waitFor(opened));
    QVERIFY(!opened->completed);
    QCOMPARE(opened->code, -1);
    QCOMPARE(opened->message, QStringLiteral("Can't open %1 (9600), error %2 : %3")
                                  .arg(missing)
                                  .arg(int(probe.error()))
                                  .arg(probe.errorString()));
    QVERIFY(!m_module->isConnected());
}

void TstModbusModule::openWhileConnectedFails()
{
    QVERIFY(connectBus());
    // The second open must fail without harming the first: the module stays connected. The count
    // of 0 also shows that opening a port sends nothing to the device.
    const OutcomePtr again = open(m_simulator->port());
    QVERIFY(waitFor(again));
    QCOMPARE(again->message, QStringLiteral("already connected"));
    QVERIFY(m_module->isConnected());
    QCOMPARE(m_simulator->count("rx"), 0);
}

void TstModbusModule::requestWhileDisconnected()
{
    m_hub = std::make_unique<ConnectionHub>();
    m_module = std::make_unique<ModbusModule>();
    m_hub->registerConnectionModule(0, m_module.get());
    // No module is registered under 5, so none gets opened. The request then goes straight to the
    // module, past the hub, which makes the refusal below the module's own.
    m_hub->openConnection(5, Token::Empty());
    auto outcome = std::make_shared<Outcome>();
    m_module->executeToken(CoreContent::SetupToken(observed(outcome), 1, Keys::InVoltageA, Receive, 0));
    QVERIFY(waitFor(outcome));
    QCOMPARE(outcome->message, QStringLiteral("error on connection"));
}

void TstModbusModule::ping()
{
    QVERIFY(connectBus());
    // 200 is above 127 and so checks that the address survives as an unsigned byte: it goes out
    // and comes back as c8.
    for (int address : {1, 200}) {
        const OutcomePtr ping = request(address, Keys::Ping);
        QVERIFY(waitFor(ping));
        QVERIFY2(ping->completed, qPrintable(ping->message));
        // The result is the raw reply without its check bytes. For unit 200 that is c8 04 02 00
        // 04: function 4, two data bytes, value 4.
        const QByteArray expected = QByteArray::fromHex("040200") + char(4);
        QCOMPARE(ping->result.toByteArray(), char(address) + expected);
    }
    QCOMPARE(m_simulator->count("rx 01 04 75 80 00 01"), 1);
    QCOMPARE(m_simulator->count("rx c8 04 75 80 00 01"), 1);
}

void TstModbusModule::blockReadsDecode()
{
    QVERIFY(connectBus());
    QMap<int, OutcomePtr> outcomes;
    // Every read is queued before the first is waited for, so that keys of one block can share its
    // answer. Four groups need only three block reads, because both settings groups lie in the 28
    // registers from 40000.
    for (unsigned long group : {Keys::CoreGroup, Keys::InformationGroup, Keys::SystemSettingsGroup,
                                Keys::ModeSettingsGroup}) {
        for (int key : KeyUtils::groupKeys(group))
            outcomes.insert(key, request(2, key));
    }
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it) {
        QVERIFY(waitFor(it.value()));
        QVERIFY2(it.value()->completed, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()->message)));
    }
    const auto value = [&](int key) { return outcomes.value(key)->result; };

    for (int key : {513, 514, 515, 516, 517, 518}) {
        QCOMPARE(value(key).userType(), int(QMetaType::Double));
        QVERIFY2(value(key).toDouble() > 220 && value(key).toDouble() < 240, qPrintable(QString::number(key)));
    }
    QVERIFY(qAbs(value(Keys::OutFrequency).toDouble() - 50.0) < 0.2);
    QVERIFY(value(Keys::OutLoadA).toInt() > 20 && value(Keys::OutLoadA).toInt() < 60);
    QVERIFY(value(Keys::PositiveVoltage).toDouble() > 5 && value(Keys::PositiveVoltage).toDouble() < 8);
    QVERIFY(value(Keys::NegativeVoltage).toDouble() > 5 && value(Keys::NegativeVoltage).toDouble() < 8);
    QVERIFY(value(Keys::ChargeLevel).toInt() > 0 && value(Keys::ChargeLevel).toInt() <= 100);

    QCOMPARE(value(Keys::ControllerState), QVariant(4));
    const auto state = value(Keys::UpsState).value<qulonglong>();
    QCOMPARE(value(Keys::UpsState).userType(), int(QMetaType::ULongLong));
    // Bit 24 follows the inverter: commandsAct() sees it cleared by the turn-off command and set
    // again by the turn-on.
    QVERIFY(state & (1ULL << 24));
    QVERIFY(state & (1ULL << 58));
    QCOMPARE(value(Keys::UpsAlarm).value<qulonglong>(), 0ULL);
    QCOMPARE(value(Keys::MonitorState), QVariant(0x200));

    QCOMPARE(value(Keys::SystemVoltage), QVariant(380));
    QCOMPARE(value(Keys::BatteryCount), QVariant(32));
    QCOMPARE(value(Keys::ParallelId), QVariant(1));
    // A negative setting shows that the register is read as signed; unsigned it would be 65516.
    QCOMPARE(value(Keys::BypassVoltageLowLimit), QVariant(-20));
    QVERIFY(qAbs(value(Keys::OutputVoltageDrift).toDouble() - 1.0) < 1e-9);
    QVERIFY(qAbs(value(Keys::BoostChargeVoltage).toDouble() - 2.35) < 1e-9);
    QVERIFY(qAbs(value(Keys::DeepDischargeVoltage).toDouble() - 1.75) < 1e-9);

    // One block read per block, whatever the number of keys asked.
    QCOMPARE(m_simulator->count("rx 02 04 75 30 00 26"), 1);
    QCOMPARE(m_simulator->count("rx 02 04 75 80 00 0b"), 1);
    QCOMPARE(m_simulator->count("rx 02 03 9c 40 00 1c"), 1);
}

void TstModbusModule::singleRegisterReads()
{
    QVERIFY(connectBus());
    // These keys lie outside the three blocks, and each is read with a request of its own.
    const QList<QPair<unsigned long, int>> expected = {
        {Keys::RemoteControl, 1}, {Keys::DataOfBatteryBy, 24}, {Keys::PowerRatingType, 3},
        {Keys::RectifierElapsedTime, 1200}, {Keys::RectifierTimeLimit, 8760},
    };
    for (const auto &entry : expected) {
        const OutcomePtr read = request(1, entry.first);
        QVERIFY(waitFor(read));
        QVERIFY2(read->completed, qPrintable(read->message));
        QCOMPARE(read->result, QVariant(entry.second));
    }
    // 0x755a is register 30042, RectifierElapsedTime. It is asked for alone and with function 3,
    // though its number starts with a 3 like those of the blocks read with function 4.
    QCOMPARE(m_simulator->count("rx 01 03 75 5a 00 01"), 1);

    // The low byte is read as a signed number, the whole register as an unsigned one.
    QVERIFY(waitFor(request(1, Keys::DataOfBatteryBy, Send, 0xC8)));
    QVERIFY(waitFor(request(1, Keys::RectifierTimeLimit, Send, 0xFFF0)));
    const OutcomePtr signedByte = request(1, Keys::DataOfBatteryBy);
    const OutcomePtr unsignedWord = request(1, Keys::RectifierTimeLimit);
    QVERIFY(waitFor(signedByte) && waitFor(unsignedWord));
    // 0xC8 is 200, and as a signed byte 200 - 256 = -56. The word 0xFFF0 below stays 65520; read
    // as signed it would be -16.
    QCOMPARE(signedByte->result, QVariant(-56));
    QCOMPARE(unsignedWord->result, QVariant(65520));
}

void TstModbusModule::settingWritesReadBack()
{
    QVERIFY(connectBus());
    const QList<QPair<unsigned long, QVariant>> writes = {
        {Keys::OutputVoltageDrift, 2.5}, {Keys::DeepDischargeVoltage, 1.8}, {Keys::BypassVoltageLowLimit, -10},
        {Keys::WorkingMode, 2}, {Keys::MaxChargeCurrent, 15},
    };
    for (const auto &write : writes) {
        const OutcomePtr written = request(1, write.first, Send, write.second);
        QVERIFY(waitFor(written));
        QVERIFY2(written->completed, qPrintable(written->message));
        // A write's result is the raw reply, which begins with the address and function 6.
        QCOMPARE(written->result.toByteArray().left(2), QByteArray::fromHex("0106"));
    }
    QCOMPARE(m_simulator->count("rx 01 06 9c 4c ff f6"), 1);
    QCOMPARE(m_simulator->count("rx 01 06 9c 53 00 b4"), 1);

    // All reads are queued together after the last write, so each value must have come back from
    // the device and not from the request that wrote it.
    QMap<unsigned long, OutcomePtr> reads;
    for (const auto &write : writes)
        reads.insert(write.first, request(1, write.first));
    for (const auto &write : writes) {
        const OutcomePtr read = reads.value(write.first);
        QVERIFY(waitFor(read));
        QVERIFY(read->completed);
        // The list mixes integers and scaled decimals; comparing as doubles with a small tolerance
        // suits both.
        QVERIFY2(qAbs(read->result.toDouble() - write.second.toDouble()) < 1e-9,
                 qPrintable(KeyUtils::keyName(write.first)));
    }
}

void TstModbusModule::readAfterWrite_data()
{
    // blockDone waits for the first read before the write is queued. readAfterBlock waits for it
    // after the write is queued but before the second read is. With both false, read, write and
    // read stand in the queue together.
    QTest::addColumn<bool>("blockDone");
    QTest::addColumn<bool>("readAfterBlock");
    QTest::newRow("fresh copy") << true << false;
    QTest::newRow("block in flight, read queued at once") << false << false;
    QTest::newRow("block in flight, read once the block has answered") << false << true;
}

void TstModbusModule::readAfterWrite()
{
    QFETCH(bool, blockDone);
    QFETCH(bool, readAfterBlock);
    QVERIFY(connectBus());
    const OutcomePtr before = request(1, Keys::MaxChargeCurrent);
    if (blockDone) {
        QVERIFY(waitFor(before) && before->completed);
        // If the device already held 23, an old copy would pass for the new value and the test
        // would prove nothing.
        QVERIFY(before->result.toInt() != 23);
    }
    const OutcomePtr written = request(1, Keys::MaxChargeCurrent, Send, 23);
    if (readAfterBlock) {
        // The block asked for before the write answers it with the old value, and must not make that
        // copy fresh for what comes after the write.
        QVERIFY(waitFor(before) && before->completed);
        QVERIFY(before->result.toInt() != 23);
    }
    const OutcomePtr after = request(1, Keys::MaxChargeCurrent);
    QVERIFY(waitFor(written) && written->completed);
    QVERIFY(waitFor(after));
    QVERIFY2(after->completed, qPrintable(after->message));
    QCOMPARE(after->result.toInt(), 23);
    // One block read before the write and one after it. A count of 1 would mean that the second
    // read was served from the copy taken before the write.
    QCOMPARE(m_simulator->count("rx 01 03 9c 40"), 2);
}

void TstModbusModule::commandsAct()
{
    QVERIFY(connectBus());
    // Copies of a block answer for 100 ms here instead of 900 ms: each state below is read anew.
    const int fresh = 100;
    m_module->setFreshTime(fresh);
    const auto upsState = [this, fresh] {
        // 200 ms against a fresh time of 100 ms. Without the pause the state could come from the
        // copy read before the command.
        QTest::qWait(fresh + 100); // past the block's fresh copy
        const OutcomePtr read = request(1, Keys::UpsState);
        return waitFor(read) ? read->result.value<qulonglong>() : 0ULL;
    };
    const OutcomePtr off = request(1, Keys::InvertorTurnOff, Send, 0);
    QVERIFY(waitFor(off) && off->completed);
    // 0x4e21 is register 20001, and the value sent is 1 although 0 was passed: the command ignores
    // it.
    QCOMPARE(m_simulator->count("rx 01 06 4e 21 00 01"), 1);
    QVERIFY(!(upsState() & (1ULL << 24)));

    const OutcomePtr on = request(1, Keys::InvertorTurnOn, Send, 0);
    QVERIFY(waitFor(on) && on->completed);
    QCOMPARE(m_simulator->count("rx 01 06 4e 20 00 01"), 1);
    QVERIFY(upsState() & (1ULL << 24));

    const OutcomePtr test = request(1, Keys::StartAccTest, Send, 30);
    QVERIFY(waitFor(test) && test->completed);
    // 0x4e22 is register 20002. Unlike the inverter commands this one passes its value on: 30
    // seconds are 00 1e.
    QCOMPARE(m_simulator->count("rx 01 06 4e 22 00 1e"), 1);
    QTest::qWait(fresh + 100);
    const OutcomePtr state = request(1, Keys::ControllerState);
    QVERIFY(waitFor(state));
    QCOMPARE(state->result, QVariant(6));
}

void TstModbusModule::rejectedKeys()
{
    QVERIFY(connectBus());
    // Each pair is refused for what it asks: a state cannot be written, a command cannot be read,
    // ClearLogs has no register (registerOf() gives 0), and 0x300 = 768 belongs to no group.
    const QList<QPair<unsigned long, Direction>> rejected = {
        {Keys::ControllerState, Send}, {Keys::InvertorTurnOn, Receive}, {Keys::ClearLogs, Send},
        {Keys::EventLog, Send}, {Keys::Ping, Send}, {0x300, Receive},
    };
    for (const auto &entry : rejected) {
        const OutcomePtr outcome = request(1, entry.first, entry.second, 1);
        QVERIFY(waitFor(outcome));
        QCOMPARE(outcome->message, QStringLiteral("Wrong controllerParameter"));
    }
    auto incomplete = std::make_shared<Outcome>();
    Token *token = observed(incomplete);
    // Only the address is set, without a key or direction. Such a token fails with another message
    // than a complete one with an unsuitable key.
    token->attributes()->insert(QStringLiteral("Address"), 1);
    m_hub->executeToken(token);
    QVERIFY(waitFor(incomplete));
    QCOMPARE(incomplete->message, QStringLiteral("error on verifing request format"));
    // Refusals are made before anything is sent, so the device has seen no frame at all.
    QCOMPARE(m_simulator->count("rx"), 0);
}

void TstModbusModule::blockReadIsShared()
{
    QVERIFY(connectBus());
    QVector<OutcomePtr> outcomes;
    TokenPool *pool = TokenPool::Create({});
    for (int key : KeyUtils::groupKeys(Keys::CoreGroup)) {
        auto outcome = std::make_shared<Outcome>();
        outcomes << outcome;
        // The pool creates its own tokens, so observed() cannot be used and the callbacks are
        // written out here. As there, done is set on both ways out.
        Token *token = pool->createToken([outcome](Token *t) {
            outcome->done = outcome->completed = true;
            outcome->result = t->result();
        }, {}, [outcome](Token *, int, const QString &message) {
            outcome->done = true;
            outcome->message = message;
        });
        CoreContent::SetupToken(token, 1, key, Receive, 0);
    }
    // Called once the last token has been added and before the pool is handed to the hub.
    pool->setConstructed();
    QSignalSpy finished(pool, &TokenPool::finished);
    m_hub->executeTokenPool(pool);
    // finished must come once, and only after the tokens have ended: the loop below reads the
    // outcomes without waiting for them.
    QTRY_COMPARE(finished.count(), 1);
    for (const OutcomePtr &outcome : outcomes)
        QVERIFY2(outcome->completed, qPrintable(outcome->message));
    QCOMPARE(m_simulator->count(CoreBlockRequest), 1);

    // Asked for at once, well within the copy's fresh time however busy the machine is.
    const OutcomePtr cached = request(1, Keys::InVoltageB);
    QVERIFY(waitFor(cached) && cached->completed);
    QCOMPARE(m_simulator->count(CoreBlockRequest), 1);

    // Waits until the copy is past its fresh time, with 200 ms to spare. The next read then has to
    // go to the device, which raises the count to 2.
    QTest::qWait(ModbusDataBufferBase::FreshTime + 200);
    const OutcomePtr fresh = request(1, Keys::InVoltageB);
    QVERIFY(waitFor(fresh) && fresh->completed);
    QCOMPARE(m_simulator->count(CoreBlockRequest), 2);
}

void TstModbusModule::reconnectMakesBuffersStale()
{
    QVERIFY(connectBus());
    QVERIFY(waitFor(request(1, Keys::InVoltageA)));
    QVERIFY(waitFor(close()));
    const OutcomePtr reopened = open(m_simulator->port());
    QVERIFY(waitFor(reopened) && reopened->completed);
    const OutcomePtr read = request(1, Keys::InVoltageA);
    QVERIFY(waitFor(read) && read->completed);
    // The second read follows the first at once, yet it goes to the device: a new connection does
    // not serve values read over the old one.
    QCOMPARE(m_simulator->count(CoreBlockRequest), 2);
}

void TstModbusModule::faults_data()
{
    // An empty message marks a row that must succeed. debugged tells whether the token's debug
    // callback must also have received "Control sum error", and reason is the kind of failure
    // expected.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("address");
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("debugged");
    QTest::addColumn<int>("reason");

    using namespace ExchangeFailure;
    QTest::newRow("no answer") << "silent,unit=1" << 1 << qulonglong(Keys::Ping)
                               << "Expired on waiting answer from device" << false << int(Timeout);
    // A reply after 700 ms is too late, while the last row shows that one after 300 ms is still
    // accepted. The worker's wait has to stay between the two.
    QTest::newRow("late answer") << "delay,unit=1,ms=700" << 1 << qulonglong(Keys::Ping)
                                 << "Expired on waiting answer from device" << false << int(Timeout);
    QTest::newRow("damaged check bytes") << "bad-crc,unit=1" << 1 << qulonglong(Keys::Ping) << "Control sum error"
                                         << true << int(BadReply);
    // In an exception reply the function has its top bit set, 04 + 80 = 84. Then come the code 02
    // and the two check bytes, which this message includes.
    QTest::newRow("exception") << "exception,unit=1,code=2" << 1 << qulonglong(Keys::Ping)
                               << "Controller returns error 01 84 02 c2 c1" << false << int(DeviceException);
    // Only another unit's frames came: this one did not answer in time.
    QTest::newRow("foreign address") << "wrong-address,unit=200" << 200 << qulonglong(Keys::Ping)
                                     << "Server id mismatch error: request id 200, reply id 201" << false
                                     << int(Timeout);
    QTest::newRow("truncated write") << "truncate,unit=1,bytes=3" << 1 << qulonglong(Keys::WorkingMode)
                                     << "Control sum error" << true << int(BadReply);
    QTest::newRow("noise before the reply") << "noise,unit=1,bytes=3" << 1 << qulonglong(Keys::Ping) << QString()
                                            << false << int(Other);
    QTest::newRow("answer within the wait") << "delay,unit=1,ms=300" << 1 << qulonglong(Keys::Ping) << QString()
                                            << false << int(Other);
}

void TstModbusModule::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, address);
    QFETCH(qulonglong, key);
    QFETCH(QString, message);
    QFETCH(bool, debugged);
    QFETCH(int, reason);

    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1,200"), QStringLiteral("--fault"), fault}));
    // WorkingMode is the only key in the table that is written; the 1 passed below is its value,
    // and the reads carry it along without using it.
    const Direction direction = key == Keys::WorkingMode ? Send : Receive;
    const OutcomePtr faulty = request(address, key, direction, 1);
    QVERIFY(waitFor(faulty));
    if (message.isEmpty()) {
        QVERIFY2(faulty->completed, qPrintable(faulty->message));
        QCOMPARE(faulty->result.toByteArray().left(3), QByteArray::fromHex("010402"));
    } else {
        QVERIFY(!faulty->completed);
        QCOMPARE(faulty->code, -1);
        QCOMPARE(faulty->message, message);
        // Names are compared instead of numbers so that a failed check prints something readable.
        QCOMPARE(ExchangeFailure::Name(faulty->reason), ExchangeFailure::Name(reason));
    }
    // Every exchange is timed, a reply never waited for included.
    const ExchangeTimes::Snapshot times = m_module->exchangeTimes().snapshot();
    QVERIFY(times.count >= 1);
    QVERIFY(times.cumulative.last() <= times.count);
    // A silent device costs the full wait, and that time must be in the sum. Otherwise the slowest
    // exchanges would be missing from the figures.
    if (fault.startsWith(QLatin1String("silent")))
        QVERIFY2(times.sumSeconds >= 0.45, qPrintable(QString::number(times.sumSeconds)));
    QCOMPARE(faulty->debug.contains(QStringLiteral("Control sum error")), debugged);

    // The port stays open and the next exchange is sound.
    QTest::qWait(message.contains(QStringLiteral("Expired")) ? 400 : 0);
    const OutcomePtr next = request(address, Keys::Ping);
    QVERIFY(waitFor(next));
    QVERIFY2(next->completed, qPrintable(next->message));
    QCOMPARE(next->result.toByteArray().at(0), char(address));
}

void TstModbusModule::failedBlockExpiresMarkersOnly()
{
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                        QStringLiteral("silent,register=30000")}));
    // The first request sends the block read; the second only marks that it wants a value from the
    // same block. When the read fails, the first gets the real cause and the marker gets "data
    // expired" with its device and key.
    const OutcomePtr first = request(1, Keys::InVoltageA);
    const OutcomePtr second = request(1, Keys::InVoltageB);
    QVERIFY(waitFor(first) && waitFor(second));
    QCOMPARE(first->message, QStringLiteral("Expired on waiting answer from device"));
    QCOMPARE(second->message, QStringLiteral("device #1, InVoltageB: data expired"));

    // A request made after the failure reads again at once, rather than waiting out the fetch time.
    const OutcomePtr soon = request(1, Keys::ChargeLevel);
    QVERIFY(waitFor(soon));
    QVERIFY2(soon->completed, qPrintable(soon->message));
    // One for the read that failed and one for the new request. The fault struck only once, so the
    // second is answered.
    QCOMPARE(m_simulator->count(CoreBlockRequest), 2);
}

void TstModbusModule::blockOfWrongSize()
{
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("7"), QStringLiteral("--fault"),
                        QStringLiteral("short,register=30000")}));
    const OutcomePtr first = request(7, Keys::InVoltageA);
    const OutcomePtr marker = request(7, Keys::OutLoadA);
    QVERIFY(waitFor(first) && waitFor(marker));
    // 38 registers make 76 bytes, and the simulator leaves out one register. The first request
    // reports the mismatch, while the marker behind it learns only that its data did not come.
    QCOMPARE(first->message, QStringLiteral("Byte count mismatch error: 76 bytes asked, reply with 74"));
    QCOMPARE(marker->message, QStringLiteral("device #7, OutLoadA: data expired"));
}

void TstModbusModule::closeClearsQueue()
{
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                        QStringLiteral("silent,unit=1,count=100")}));
    // The fault is repeated by count=100, so the first ping is sure to be waiting when the close
    // arrives.
    QVector<OutcomePtr> pings;
    for (int i = 0; i < 10; ++i)
        pings << request(1, Keys::Ping);
    // The close waits for the exchange in progress, then drops the rest.
    QTRY_COMPARE(m_simulator->count("rx"), 1);
    const OutcomePtr closing = close();
    QVERIFY(waitFor(closing, 3000));
    QVERIFY(closing->completed);
    for (const OutcomePtr &ping : pings)
        QVERIFY(waitFor(ping));
    QCOMPARE(pings.first()->message, QStringLiteral("Expired on waiting answer from device"));
    // The other nine end with their own message instead of being left open, and the count below
    // shows that none was sent.
    for (int i = 1; i < pings.size(); ++i)
        QCOMPARE(pings.at(i)->message, QStringLiteral("clear queue"));
    QCOMPARE(m_simulator->count("rx"), 1);
}

void TstModbusModule::destroyingModuleFinishesExchange()
{
    // 300 ms is within the wait for an answer, so the exchange in progress can still succeed while
    // the module is being destroyed.
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                        QStringLiteral("delay,unit=1,ms=300")}));
    const OutcomePtr ping = request(1, Keys::Ping);
    const OutcomePtr queued = request(1, Keys::Ping);
    // Destruction has to start with one ping on the line and one in the queue; before the first
    // frame is seen, both might still be queued.
    QTRY_COMPARE(m_simulator->count("rx"), 1);
    m_module.reset();
    // Tokens are ended even though their module is gone. The ping on the line gets its real
    // answer, the queued one is dropped.
    QVERIFY(waitFor(ping));
    QVERIFY2(ping->completed, qPrintable(ping->message));
    QVERIFY(waitFor(queued));
    QCOMPARE(queued->message, QStringLiteral("clear queue"));
}

void TstModbusModule::wireTrust_data()
{
    // nextMustAnswer tells whether the read queued right behind the faulty request has to succeed.
    // Where it is false that read may fail, but if it completes its value must still be right.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("nextMustAnswer");

    // Each row: the request, what the line does to it, how it ends. Then a read of RectifierElapsedTime
    // (1200 in the simulator) sent at once must give 1200 or fail, never another value, and a later one
    // must give 1200.
    // The late reply comes inside the next exchange and is dropped there.
    QTest::newRow("reply sent 700 ms late") << "delay,unit=1,register=30080,ms=700" << qulonglong(Keys::Ping) << 0
                                            << "Expired on waiting answer from device" << true;
    QTest::newRow("bytes without end") << "babble,unit=1,register=30080,ms=3000" << qulonglong(Keys::Ping) << 0
                                       << "Expired on waiting answer from device" << false;
    // The spare copy carries 4, the ping's value. Taken for the answer to the next request, it
    // would show up in place of 1200.
    QTest::newRow("two replies in one burst") << "double,unit=1,register=30080" << qulonglong(Keys::Ping) << 0
                                              << QString() << true;
    QTest::newRow("reply under another function code")
        << "wrong-function,unit=1,register=30042" << qulonglong(Keys::RectifierElapsedTime) << 0
        << "Function code mismatch error: request function 3, reply function 4" << true;
    // A write is answered by a copy of the request. Here the value 2 comes back as 3 in register
    // 40003 (0x9c43), so the write counts as failed even though a well-formed reply came.
    QTest::newRow("write echo that differs")
        << "bad-echo,unit=1,register=40003" << qulonglong(Keys::WorkingMode) << 2
        << "Write echo mismatch error: request 01 06 9c 43 00 02, reply 01 06 9c 43 00 03" << true;
    QTest::newRow("exception for the request") << "exception,unit=1,register=30042,code=4"
                                               << qulonglong(Keys::RectifierElapsedTime) << 0
                                               << "Controller returns error 01 83 04 40 f3" << true;
}

void TstModbusModule::wireTrust()
{
    QFETCH(QString, fault);
    QFETCH(qulonglong, key);
    QFETCH(int, value);
    QFETCH(QString, message);
    QFETCH(bool, nextMustAnswer);

    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"), fault}));
    const bool write = key == Keys::WorkingMode;
    QElapsedTimer elapsed;
    elapsed.start();
    const OutcomePtr faulty = request(1, key, write ? Send : Receive, value);
    // Queued before the first has ended, so there is no pause in which leftover bytes could drain
    // unnoticed.
    const OutcomePtr next = request(1, Keys::RectifierElapsedTime);
    QVERIFY(waitFor(faulty));
    const qint64 took = elapsed.elapsed();
    // However the line behaves, one exchange has an upper limit; 300 ms are added for the test
    // machine.
    QVERIFY2(took <= ModbusWorker::ExchangeLimit(9600) + 300, qPrintable(QString::number(took)));
    if (message.isEmpty()) {
        QVERIFY2(faulty->completed, qPrintable(faulty->message));
        QCOMPARE(faulty->result.toByteArray().toHex(' '), QByteArray("01 04 02 00 04"));
    } else {
        QVERIFY(!faulty->completed);
        QCOMPARE(faulty->message, message);
    }

    QVERIFY(waitFor(next));
    // A failed read is skipped only where the row allows it. A completed one is compared in every
    // row.
    if (next->completed || nextMustAnswer) {
        QVERIFY2(next->completed, qPrintable(next->message));
        QCOMPARE(next->result, QVariant(1200));
    }
    // Once the line has settled, the device is read as usual.
    QTest::qWait(fault.startsWith(QLatin1String("babble")) ? 3000 : 0);
    const OutcomePtr later = request(1, Keys::RectifierElapsedTime);
    QVERIFY(waitFor(later));
    QVERIFY2(later->completed, qPrintable(later->message));
    QCOMPARE(later->result, QVariant(1200));
}

void TstModbusModule::destroyingModuleIsBoundedOnABabblingLine()
{
    // 20 seconds of babble are far more than the limit checked below, so a module that waited for
    // the line to fall quiet would fail the test.
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--fault"),
                        QStringLiteral("babble,unit=1,ms=20000")}));
    const OutcomePtr ping = request(1, Keys::Ping);
    QTRY_COMPARE(m_simulator->count("rx"), 1);
    // Lets the bytes start to arrive, so that the module is destroyed in the middle of receiving.
    QTest::qWait(100);
    QElapsedTimer elapsed;
    elapsed.start();
    m_module.reset();
    const qint64 took = elapsed.elapsed();
    QVERIFY2(took < ModbusWorker::ExchangeLimit(9600) + 500, qPrintable(QString::number(took)));
    // The ping still ends, and as a timeout: bytes came, but no reply could be made out of them.
    QVERIFY(waitFor(ping));
    QCOMPARE(ping->message, QStringLiteral("Expired on waiting answer from device"));
}

void TstModbusModule::markerBehindTimeoutsIsServed()
{
    // Addresses 2 and 3 are silent: their pings time out between the block read and the marker.
    QVERIFY(connectBus({QStringLiteral("--units"), QStringLiteral("1")}));
    const OutcomePtr state = request(1, Keys::ControllerState);
    const OutcomePtr ping2 = request(2, Keys::Ping);
    const OutcomePtr ping3 = request(3, Keys::Ping);
    // UpsAlarm lies in the block that the first request reads. By the time its turn comes two
    // timeouts have passed, and the value must still be served from that read.
    const OutcomePtr alarm = request(1, Keys::UpsAlarm);
    QVERIFY(waitFor(alarm));
    // These three are not waited for: requests are answered in the order they were queued, so they
    // have ended once the last one has.
    QVERIFY(state->completed && !ping2->completed && !ping3->completed);
    QVERIFY2(alarm->completed, qPrintable(alarm->message));
    QCOMPARE(alarm->result.value<qulonglong>(), 0ULL);
    // One block read in all: the marker did not cause a second one.
    QCOMPARE(m_simulator->count("rx 01 04 75 80 00 0b"), 1);
}

void TstModbusModule::portLossAndRecovery()
{
    QTemporaryDir dir;
    // A pseudo-terminal may get another name at each start. The link gives the restarted simulator
    // the same path, which is the one the module tries to reopen.
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    const QStringList arguments = {QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--link"), link};
    QVERIFY(connectBus(arguments, link));
    // Attempts every 200 ms instead of the program's 2 s, so that the port's return shows at once.
    const int reopen = 200;
    m_module->setReopenInterval(reopen);
    QSignalSpy lost(m_hub.get(), &ConnectionHub::disconnected);
    QSignalSpy restored(m_hub.get(), &ConnectionHub::reconnected);
    QVERIFY(waitFor(request(1, Keys::Ping)));

    m_simulator->kill();
    // A request on the dead port brings the loss to light for its caller. It must fail, and the
    // hub must report the loss once.
    const OutcomePtr failed = request(1, Keys::Ping);
    QVERIFY(waitFor(failed));
    QVERIFY(!failed->completed);
    QTRY_COMPARE(lost.count(), 1);
    // A lost port does not end the connection: the module counts as connected until it is closed,
    // while the hub's signals tell of the loss and the return.
    QVERIFY(m_module->isConnected());
    // While the port is away nothing is sent, and requests fail at once.
    const OutcomePtr meanwhile = request(1, Keys::InVoltageA);
    // 100 ms is shorter than the wait for an answer, so a request that had tried the line would
    // not have ended yet.
    QVERIFY(waitFor(meanwhile, 100));
    QCOMPARE(meanwhile->message, QStringLiteral("error on connection"));

    m_simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(m_simulator->start());
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 5000);
    // Failed attempts to reopen are not reported as further losses.
    QCOMPARE(lost.count(), 1);
    const OutcomePtr again = request(1, Keys::InVoltageA);
    QVERIFY(waitFor(again));
    QVERIFY2(again->completed, qPrintable(again->message));
    QVERIFY(again->result.toDouble() > 200);

    // Lost again, and closed while the module tries to reopen: the close is prompt and ends the attempts.
    QSignalSpy closed(m_hub.get(), &ConnectionHub::connectionClosed);
    m_simulator->kill();
    // Only the end of this ping matters, not how it ends; the second loss is checked in the next
    // line.
    QVERIFY(waitFor(request(1, Keys::Ping)));
    QTRY_COMPARE(lost.count(), 2);
    QElapsedTimer elapsed;
    elapsed.start();
    const OutcomePtr closing = close();
    QVERIFY(waitFor(closing, 1000));
    QVERIFY(closing->completed);
    QVERIFY2(elapsed.elapsed() < 500, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(closed.count(), 1);
    // The port is there again on purpose. Without it an attempt that was still running would fail
    // unseen, and the check below would pass for the wrong reason.
    m_simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(m_simulator->start());
    // Ten intervals: an attempt still going on would have opened the port by then.
    QTest::qWait(10 * reopen);
    // Still 1, from the first recovery: no attempt outlived the close.
    QCOMPARE(restored.count(), 1);
    QVERIFY(!m_module->isConnected());
}

// Sets up a QCoreApplication, whose event loop the waits and signals above need, without any
// graphical interface.
QTEST_GUILESS_MAIN(TstModbusModule)
#include "tst_ModbusModule.moc"
