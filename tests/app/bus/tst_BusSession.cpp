#include "modbus/UpsSimulator.h"

#include "bus/BusSession.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusModule.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"
#include "startup/CoreObjects.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// One bus from opening to closing, with the monitoring objects alone: no window is built.
class TstBusSession : public QObject
{
    Q_OBJECT

private slots:
    void opensPollsAndCloses();
    void lostPortIsRestoredWhilePollingGoesOn();
    void portThatWillNotOpen();
    void silentUnitsAreTold();
};

void TstBusSession::opensPollsAndCloses()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    BusSession *bus = objects.busSession;
    QCOMPARE(bus->pollingInterval(), BusSession::DefaultPollingInterval);
    bus->setPollingInterval(700);
    QSignalSpy opened(bus, &BusSession::opened);
    QSignalSpy closed(bus, &BusSession::closed);
    bus->open(simulator.port(), 9600);
    QCOMPARE(bus->state(), BusSession::State::Opening);
    // A second open while one is under way is not another connection.
    bus->open(simulator.port(), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);
    QVERIFY(bus->isOpen());
    QCOMPARE(bus->portName(), simulator.port());
    QVERIFY(objects.timeManager->isActive());
    QCOMPARE(objects.timeManager->interval(), 700);
    QTRY_VERIFY_WITH_TIMEOUT(objects.deviceModel->deviceByAddress(1)->isOnline(), 5000);
    // Polled at the session's interval: several pings within a few ticks.
    QTRY_VERIFY_WITH_TIMEOUT(simulator.count("rx 01 04 75 80 00 01") >= 3, 5000);

    bus->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
    QCOMPARE(bus->state(), BusSession::State::Closed);
    QVERIFY(!objects.timeManager->isActive());
    QVERIFY(!objects.deviceModel->deviceByAddress(1)->isOnline());
    // Closing what is closed does nothing.
    bus->close();
    QCOMPARE(closed.count(), 1);
}

void TstBusSession::lostPortIsRestoredWhilePollingGoesOn()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    const QStringList arguments = {QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--link"), link};
    auto simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(simulator->start());
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    BusSession *bus = objects.busSession;
    bus->setPollingInterval(1000);
    // The port is tried again every 200 ms instead of 2 s.
    objects.modbusModule->setReopenInterval(200);
    QSignalSpy opened(bus, &BusSession::opened);
    QSignalSpy lost(bus, &BusSession::lost);
    QSignalSpy restored(bus, &BusSession::restored);
    bus->open(link, 9600);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);

    simulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(bus->state(), BusSession::State::Lost);
    QVERIFY(bus->isOpen());
    QVERIFY(objects.timeManager->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!objects.deviceModel->deviceByAddress(1)->isOnline(), 5000);

    simulator = std::make_unique<UpsSimulator>(arguments);
    QVERIFY(simulator->start());
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 5000);
    QCOMPARE(bus->state(), BusSession::State::Open);
    // Readings come again without anyone opening the port anew.
    MappedParameter *voltage = objects.deviceModel->deviceParameters(1, {Keys::InVoltageA}).value(0);
    QVERIFY(voltage);
    QSignalSpy values(voltage, &MappedParameter::valueReceived);
    QTRY_VERIFY_WITH_TIMEOUT(values.count() >= 1, 5000);
    QCOMPARE(opened.count(), 1);

    // Lost again and closed by the operator: the attempts end.
    QSignalSpy closed(bus, &BusSession::closed);
    simulator->kill();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 2, 5000);
    bus->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
    QVERIFY(!objects.timeManager->isActive());
}

void TstBusSession::portThatWillNotOpen()
{
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    BusSession *bus = objects.busSession;
    QSignalSpy failed(bus, &BusSession::openFailed);
    QSignalSpy opened(bus, &BusSession::opened);
    bus->open(dir.filePath(QStringLiteral("no-such-port")), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    QCOMPARE(opened.count(), 0);
    QCOMPARE(bus->state(), BusSession::State::Closed);
    QVERIFY(!objects.timeManager->isActive());
}

void TstBusSession::silentUnitsAreTold()
{
    // Only unit 1 is on the line; the list names unit 9: the port opens, yet nothing answers.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(9, QStringLiteral("Device 9"));
    BusSession *bus = objects.busSession;
    bus->setPollingInterval(300);
    QSignalSpy silent(bus, &BusSession::unitsFellSilent);
    QSignalSpy answered(bus, &BusSession::unitsAnswered);
    QSignalSpy lost(bus, &BusSession::lost);
    bus->open(simulator.port(), 9600);
    QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 1, 10000);
    QVERIFY(bus->isSilent());
    QVERIFY(bus->isOpen());
    QCOMPARE(lost.count(), 0);
    // A unit that answers ends the silence.
    objects.deviceModel->addDevice(1, QStringLiteral("Device 1"));
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 10000);
    QVERIFY(!bus->isSilent());
    QCOMPARE(silent.count(), 1);
    // Closed to its end: a close still under way when the objects go would leave its requests behind.
    QSignalSpy closed(bus, &BusSession::closed);
    bus->close();
    QVERIFY(!bus->isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
    QCOMPARE(bus->state(), BusSession::State::Closed);
    QVERIFY(!bus->isSilent());
}

QTEST_GUILESS_MAIN(TstBusSession)
#include "tst_BusSession.moc"
