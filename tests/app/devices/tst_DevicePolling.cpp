#include "modbus/UpsSimulator.h"

#include "devices/DeviceModel.h"
#include "params/TimeManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/WdgConnection.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Presence polling of a list in which most devices never answer.
class TstDevicePolling : public QObject
{
    Q_OBJECT

private slots:
    void silentDevicesDoNotPileUp();
};

void TstDevicePolling::silentDevicesDoNotPileUp()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    for (int address = 1; address <= 12; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Device %1").arg(address));
    objects.wdgConnection->setPort(simulator.port());
    objects.wdgConnection->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(objects.timeManager->isActive(), 5000);

    // Ticks far faster than one round of eleven 500 ms time-outs.
    objects.timeManager->start(200);
    QTest::qWait(4000);
    objects.timeManager->stop();

    // Let the bus drain: what was queued is all that will be sent.
    int sent = -1;
    QElapsedTimer drain;
    drain.start();
    while (sent != simulator.count("rx") && !drain.hasExpired(15000)) {
        sent = simulator.count("rx");
        QTest::qWait(1200);
    }
    QCOMPARE(sent, simulator.count("rx"));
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

QTEST_MAIN(TstDevicePolling)
#include "tst_DevicePolling.moc"
