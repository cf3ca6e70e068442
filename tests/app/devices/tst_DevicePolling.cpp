#include "modbus/UpsSimulator.h"

#include "bus/BusCapacity.h"
#include "bus/BusSession.h"
#include "devices/UnitStatusBoard.h"
#include "messages/MessageHandler.h"
#include "devices/BusSearch.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/DevicePoller.h"
#include "modbus/BusTiming.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusModule.h"
#include "modbus/ModbusWorker.h"
#include "hub/ConnectionHub.h"
#include "params/MappedParameter.h"
#include "shell/MwDesktop.h"
#include "params/TimeManager.h"
#include "shell/ApplicationObjects.h"
#include "startup/CoreObjects.h"
#include "shell/WdgConnection.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

QString status(ApplicationObjects &objects)
{
    return child<QLabel>(objects.mainWindow, "connState")->toolTip();
}

QString picture(ApplicationObjects &objects)
{
    return child<QLabel>(objects.mainWindow, "picConnState")->property("picture").toString();
}

bool connectTo(ApplicationObjects &objects, const QString &port)
{
    objects.wdgConnection->setPort(port);
    child<QPushButton>(objects.mainWindow, "btConnect")->click();
    return QTest::qWaitFor([&] { return objects.timeManager->isActive(); }, 5000);
}

MappedParameter *parameter(CoreObjects &objects, int address, unsigned long key)
{
    const QVector<MappedParameter *> found = objects.deviceModel->deviceParameters(address, {key});
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Presence polling of the device list: silent devices and a long search on the monitoring objects alone; a
// lost port and the bus picture as the window shows them.
class TstDevicePolling : public QObject
{
    Q_OBJECT

private slots:
    void silentDevicesDoNotPileUp();
    void fullBusReadsStatesFirst();
    void whatWouldFit_data();
    void whatWouldFit();
    void backoff_data();
    void backoff();
    void silentUnitsCostTheirOwnTime_data();
    void silentUnitsCostTheirOwnTime();
    void lostPortIsReopened();
    void pictureFollowsTheExchanges();
    void searchLeavesListedDevicesRead();
};

void TstDevicePolling::silentDevicesDoNotPileUp()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    for (int address = 1; address <= 12; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Device %1").arg(address));
    // Ticks far faster than one round of eleven 500 ms time-outs.
    objects.busSession->setPollingInterval(200);
    int ticks = 0;
    objects.timeManager->registerPreAddition([&ticks] { ++ticks; });
    QSignalSpy opened(objects.busSession, &BusSession::opened);
    objects.busSession->open(simulator.port(), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 10000);
    objects.timeManager->stop();

    // Let the bus drain: what was queued is all that will be sent.
    QTRY_COMPARE_WITH_TIMEOUT(objects.hub->pendingExchanges(), 0, 15000);
    for (int address = 2; address <= 12; ++address) {
        const QByteArray ping = QByteArray("rx ") + QByteArray::number(address, 16).rightJustified(2, '0')
                                + " 04 75 80 00 01";
        const int pings = simulator.count(ping);
        QVERIFY2(pings >= 1 && pings <= 2, qPrintable(QStringLiteral("address %1: %2 pings").arg(address).arg(pings)));
    }
    // The answering device's reads were not starved behind a growing queue of pings.
    QVERIFY(simulator.count("rx 01 04 75 80 00 01") >= 1);
    QVERIFY(simulator.count("rx 01 04 75 80 00 0b") >= 1);
    QVERIFY(simulator.count("rx 01 04 75 30 00 26") >= 1);
}

// 40 units at 9600 Bd take about 6.8 s a round, past three 1 s ticks: the bus says it is full, once, and with
// every unit's states read first none of them is called down.
void TstDevicePolling::fullBusReadsStatesFirst()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1-40"), QStringLiteral("--wire-speed"),
                            QStringLiteral("9600")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    for (int address = 1; address <= 40; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Unit %1").arg(address));
    objects.busSession->setPollingInterval(1000);
    QSignalSpy said(objects.messageHandler, &MessageHandler::messageAdded);
    QSignalSpy fit(objects.busCapacity, &BusCapacity::fitChanged);
    objects.busSession->open(simulator.port(), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(fit.count(), 1, 10000);
    QCOMPARE(objects.busCapacity->fit(), BusCapacity::Fit::Stale);
    QVERIFY(objects.devicePoller->statesFirst());
    // The figures: the units, a round near its wire time, and what would fit.
    const double wire = 40 * BusCapacity::WireMsPerUnit(9600);
    QVERIFY2(objects.busCapacity->roundTime() >= qint64(wire) && objects.busCapacity->roundTime() < 2 * wire,
             qPrintable(QString::number(objects.busCapacity->roundTime())));
    const auto full = [&] {
        for (const QList<QVariant> &message : qAsConst(said)) {
            if (message.at(0).toString().contains(QLatin1String("is full")))
                return message.at(0).toString();
        }
        return QString();
    };
    // No rate fits 40 units in a second; an interval does.
    const QString interval = QStringLiteral("polling interval of %1 s")
                                 .arg(BusCapacity::FittingInterval(objects.busCapacity->roundTime()));
    QVERIFY2(full().contains(QLatin1String("40 units")) && full().contains(interval) && !full().contains("Bd"),
             qPrintable(full()));
    QVERIFY(said.last().at(1).toBool());

    // Every unit's states come within the freshness window, and stay: none is called down from then on.
    const auto allUp = [&] {
        for (int address = 1; address <= 40; ++address) {
            if (!objects.unitStatuses->status(address).controllerState)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allUp(), 15000);
    int down = 0;
    const QMetaObject::Connection watching = connect(
        objects.unitStatuses, &UnitStatusBoard::statusUpdated, this,
        [&down](int, const UnitStatus &status) { down += status.controllerState ? 0 : 1; });
    QElapsedTimer watched;
    watched.start();
    QTRY_VERIFY_WITH_TIMEOUT(watched.elapsed() > 8000 && allUp(), 15000);
    disconnect(watching);
    QCOMPARE(down, 0);
    // Measurements come between, as the bus allows; some unit's are fresh.
    bool measured = false;
    for (int address = 1; address <= 40 && !measured; ++address)
        measured = bool(objects.unitStatuses->status(address).inputVolts[0]);
    QVERIFY(measured);
    // Told once.
    QCOMPARE(fit.count(), 1);

    // Fewer units fit again, and that is told too.
    while (objects.deviceModel->columnCount() > 8)
        objects.deviceModel->removeDevice(objects.deviceModel->columnCount() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(objects.busCapacity->fit(), BusCapacity::Fit::Fits, 30000);
    QVERIFY(!objects.devicePoller->statesFirst());
    QVERIFY2(said.last().at(0).toString().contains(QLatin1String("fit the polling interval again")),
             qPrintable(said.last().at(0).toString()));
}

void TstDevicePolling::whatWouldFit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("interval");
    // A unit's round is 139 bytes and six silences: 169 ms at 9600 Bd, 23 ms at 115200 Bd.
    QTest::newRow("247 units, 9600 Bd, 5 s") << 247 << 9600 << 5000 << 0 << 53;
    QTest::newRow("40 units, 9600 Bd, 5 s") << 40 << 9600 << 5000 << 19200 << 9;
    QTest::newRow("100 units, 9600 Bd, 5 s") << 100 << 9600 << 5000 << 57600 << 22;
    QTest::newRow("140 units, 19200 Bd, 5 s") << 140 << 19200 << 5000 << 115200 << 15;
    QTest::newRow("30 units, 115200 Bd, 0.5 s") << 30 << 115200 << 500 << 0 << 1;
}

void TstDevicePolling::whatWouldFit()
{
    QFETCH(int, units);
    QFETCH(int, baud);
    QFETCH(int, tick);
    QFETCH(int, rate);
    QFETCH(int, interval);
    const double perUnit = BusCapacity::WireMsPerUnit(baud);
    QCOMPARE(BusCapacity::FittingBaudRate(units, perUnit, baud, tick), rate);
    QCOMPARE(BusCapacity::FittingInterval(qint64(units * perUnit)), interval);
}

void TstDevicePolling::backoff_data()
{
    QTest::addColumn<int>("missed");
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<qint64>("delay");
    QTest::newRow("answering") << 0 << 5000 << 60000 << qint64(0);
    QTest::newRow("missed once: asked at the next tick") << 1 << 5000 << 60000 << qint64(0);
    QTest::newRow("missed twice") << 2 << 5000 << 60000 << qint64(0);
    QTest::newRow("silent: two ticks") << 3 << 5000 << 60000 << qint64(10000);
    QTest::newRow("four ticks") << 4 << 5000 << 60000 << qint64(20000);
    QTest::newRow("eight ticks") << 5 << 5000 << 60000 << qint64(40000);
    QTest::newRow("the ceiling") << 6 << 5000 << 60000 << qint64(60000);
    QTest::newRow("long silent: still the ceiling") << 1000 << 5000 << 60000 << qint64(60000);
    QTest::newRow("a ceiling under the tick: every tick") << 9 << 5000 << 1000 << qint64(5000);
    QTest::newRow("fast ticks") << 7 << 200 << 60000 << qint64(6400);
}

void TstDevicePolling::backoff()
{
    QFETCH(int, missed);
    QFETCH(int, tick);
    QFETCH(int, ceiling);
    QFETCH(qint64, delay);
    QCOMPARE(DevicePoller::BackoffDelay(missed, tick, ceiling), delay);
}

void TstDevicePolling::silentUnitsCostTheirOwnTime_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << QString();
    QTest::newRow("rtu over tcp") << QStringLiteral("--tcp-rtu");
    QTest::newRow("modbus tcp") << QStringLiteral("--modbus-tcp");
}

// Eight units listed on a bus, three of them silent, ticks shorter than a silent unit's reply wait: the answering
// units keep their polls, the silent ones are asked less and less, and one that answers again is found within
// the ceiling.
void TstDevicePolling::silentUnitsCostTheirOwnTime()
{
    QFETCH(QString, transport);
    QStringList arguments{QStringLiteral("--units"), QStringLiteral("1-6"), QStringLiteral("--fault"),
                          QStringLiteral("silent,unit=6,count=5")};
    if (!transport.isEmpty())
        arguments << transport << QStringLiteral("127.0.0.1:0");
    UpsSimulator simulator(arguments);
    QVERIFY(simulator.start());
    const QString port = transport.isEmpty()                        ? simulator.port()
                         : transport == QLatin1String("--tcp-rtu") ? simulator.tcpRtuPort()
                                                                   : simulator.modbusTcpPort();
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    for (int address = 1; address <= 8; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Unit %1").arg(address));
    const int tick = 300;
    objects.busSession->setPollingInterval(tick);
    BusTiming timing;
    timing.setReplyWait(450);
    objects.busSession->setTiming(timing);
    objects.devicePoller->setBackoffCeiling(3000);
    QHash<int, int> answered;
    QHash<int, int> asked;
    QHash<int, QElapsedTimer> lastAnswer;
    connect(objects.devicePoller, &DevicePoller::pingEnded, this, [&](int address, bool yes) {
        ++asked[address];
        if (yes)
            ++answered[address];
    });
    int ticks = 0;
    objects.timeManager->registerPreAddition([&ticks] { ++ticks; });
    objects.busSession->open(port, 9600);
    // Unit 6 answers again once its five silent requests are spent: found, then polled like the others.
    QTRY_VERIFY_WITH_TIMEOUT(answered.value(6) >= 1, 20000);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers slow every exchange's handling past the ticks: shares of polls are measured without them");
#endif
    const QHash<int, int> answeredBefore = answered;
    const QHash<int, int> askedBefore = asked;
    const int ticksBefore = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks - ticksBefore >= 30, 30000);
    const int counted = ticks - ticksBefore;
    for (int address = 1; address <= 6; ++address) {
        const int polls = answered.value(address) - answeredBefore.value(address);
        QVERIFY2(polls >= 0.9 * counted,
                 qPrintable(QStringLiteral("unit %1: %2 polls in %3 ticks").arg(address).arg(polls).arg(counted)));
    }
    for (int address = 7; address <= 8; ++address) {
        const int polls = asked.value(address) - askedBefore.value(address);
        QVERIFY2(polls >= 1 && polls <= counted / 5,
                 qPrintable(QStringLiteral("unit %1: asked %2 times in %3 ticks").arg(address).arg(polls).arg(counted)));
        QVERIFY(objects.devicePoller->missedPolls(address) >= DevicePoller::BackoffAfter);
    }
}

void TstDevicePolling::lostPortIsReopened()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    const QStringList arguments = {QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--link"), link};
    auto simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(simulator->start());
    ApplicationObjects objects(dir.path());
    objects.mainWindow->show();
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    // The port is tried again every 200 ms instead of 2 s.
    const int reopen = 200;
    objects.modbusModule->setReopenInterval(reopen);
    QVERIFY(connectTo(objects, link));
    objects.timeManager->start(1000);
    MappedParameter *voltage = parameter(objects, 1, Keys::InVoltageA);
    QVERIFY(voltage);
    QSignalSpy values(voltage, &MappedParameter::valueReceived);
    QTRY_VERIFY_WITH_TIMEOUT(values.count() >= 1, 5000);
    // The lamp follows the unit's status, made when the whole reading has ended, not at its first value.
    QTRY_VERIFY_WITH_TIMEOUT(objects.deviceModel->deviceByAddress(1)->isOnline(), 5000);
    const QString connected = QStringLiteral("Connected to %1").arg(link);
    QCOMPARE(status(objects), connected);

    simulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(status(objects), QStringLiteral("Connection lost. Trying to reconnect..."), 5000);
    QTRY_COMPARE(picture(objects), QStringLiteral(":/res/bigRed.png"));
    // The device that cannot be reached while the port is away shows as not connected.
    QTRY_VERIFY_WITH_TIMEOUT(!objects.deviceModel->deviceByAddress(1)->isOnline(), 5000);
    // Exchanges while the port is away do not turn the picture yellow or green.
    QTest::qWait(1500);
    QCOMPARE(picture(objects), QStringLiteral(":/res/bigRed.png"));

    simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(simulator->start());
    QTRY_COMPARE_WITH_TIMEOUT(status(objects), connected, 5000);
    // The picture follows at the next pass of the event loop.
    QTRY_VERIFY(picture(objects) != QStringLiteral(":/res/bigRed.png"));
    // Polling goes on by itself: the device's values arrive again without a click.
    values.clear();
    QTRY_VERIFY_WITH_TIMEOUT(values.count() >= 1, 5000);
    QVERIFY(simulator->count("rx 01 04 75 30 00 26") >= 1);
    QTRY_VERIFY(objects.deviceModel->deviceByAddress(1)->isOnline());
    auto *connectButton = child<QPushButton>(objects.mainWindow, "btConnect");
    QCOMPARE(connectButton->text(), QStringLiteral("Disconnect"));

    // Lost again; this time the operator gives up: "Disconnect" ends the attempts.
    simulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(status(objects), QStringLiteral("Connection lost. Trying to reconnect..."), 5000);
    QVERIFY(connectButton->isEnabled());
    connectButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(status(objects), QStringLiteral("Disconnected"), 3000);
    QTRY_COMPARE(picture(objects), QStringLiteral(":/res/bigGray.png"));
    QVERIFY(!objects.timeManager->isActive());
    simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(simulator->start());
    // Ten intervals: an attempt still going on would have opened the port by then.
    QTest::qWait(10 * reopen);
    QCOMPARE(status(objects), QStringLiteral("Disconnected"));
    QCOMPARE(simulator->count("rx"), 0);
    QCOMPARE(connectButton->text(), QStringLiteral("Connect"));
}

void TstDevicePolling::pictureFollowsTheExchanges()
{
    // Unit 9 never answers: each tick keeps the bus busy for a reply wait.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    objects.deviceModel->addDevice(9, QStringLiteral("Device 9"));
    QVERIFY(connectTo(objects, simulator.port()));
    objects.timeManager->start(2000);
    QTRY_COMPARE_WITH_TIMEOUT(picture(objects), QStringLiteral(":/res/bigYellow.png"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(picture(objects), QStringLiteral(":/res/bigGreen.png"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(picture(objects), QStringLiteral(":/res/bigYellow.png"), 5000);
}

void TstDevicePolling::searchLeavesListedDevicesRead()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1,2")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    objects.deviceModel->addDevice(2, QStringLiteral("Device 2"));
    constexpr int Tick = 2000;
    objects.busSession->setPollingInterval(Tick);
    QSignalSpy opened(objects.busSession, &BusSession::opened);
    objects.busSession->open(simulator.port(), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);

    QMap<int, QVector<qint64>> arrivals;
    QElapsedTimer clock;
    clock.start();
    for (int address : {1, 2}) {
        MappedParameter *charge = parameter(objects, address, Keys::ChargeLevel);
        QVERIFY(charge);
        connect(charge, &MappedParameter::valueReceived, this,
                [&arrivals, &clock, address] { arrivals[address].append(clock.elapsed()); });
    }
    QTRY_VERIFY_WITH_TIMEOUT(arrivals.value(1).size() >= 1 && arrivals.value(2).size() >= 1, 5000);

    // Every address but the listed ones, as the device panel searches them.
    QVector<int> addresses;
    for (int address = 3; address <= 247; ++address)
        addresses << address;
    BusSearch search(objects.hub, addresses);
    int ended = 0;
    connect(&search, &BusSearch::probeEnded, this, [&ended](int count, int) { ended = count; });
    search.start();
    const qint64 searchStart = clock.elapsed();
    // A dozen silent probes: several polling ticks' worth of reply waits.
    QTRY_VERIFY_WITH_TIMEOUT(ended >= 12, 30000);
    const qint64 searchEnd = clock.elapsed();
    // Still far from done: 245 silent addresses take two minutes of time-outs.
    QVERIFY(ended < addresses.size());

    for (int address : {1, 2}) {
        qint64 last = searchStart;
        for (qint64 at : arrivals.value(address)) {
            if (at <= searchStart)
                continue;
            QVERIFY2(at - last <= 2 * Tick + 1000,
                     qPrintable(QStringLiteral("device %1 unread for %2 ms").arg(address).arg(at - last)));
            last = at;
        }
        QVERIFY2(searchEnd - last <= 2 * Tick + 1000,
                 qPrintable(QStringLiteral("device %1 unread since %2 ms").arg(address).arg(searchEnd - last)));
    }
    // Every probe still counts: none skipped, each ended once.
    QVERIFY(simulator.count("rx 03 04 75 80 00 01") == 1);
}

QTEST_MAIN(TstDevicePolling)
#include "tst_DevicePolling.moc"
