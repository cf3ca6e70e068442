#include "modbus/UpsSimulator.h"

#include "bus/BusSession.h"
#include "devices/BusSearch.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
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
