#include "MonitorSite.h"
#include "TestCertificates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

namespace {

// mbpoll's "[register]: value" lines, by register.
QMap<int, int> registersOf(const QString &text)
{
    QMap<int, int> values;
    static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(-?\\d+)"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        values.insert(found.captured(1).toInt(), found.captured(2).toInt());
    }
    return values;
}

// One mbpoll read: registers from first, of unit at endpoint ("127.0.0.1:PORT"); input registers unless holding.
ProgramRun mbpoll(const QString &endpoint, int unit, int first, int count, bool holding = false,
                  const QStringList &extra = {})
{
    const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
    return RunProgram(QStringLiteral("mbpoll"),
                      QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), endpoint.mid(colon + 1),
                                  QStringLiteral("-a"), QString::number(unit), QStringLiteral("-t"),
                                  holding ? QStringLiteral("4") : QStringLiteral("3"), QStringLiteral("-r"),
                                  QString::number(first), QStringLiteral("-0"), QStringLiteral("-c"),
                                  QString::number(count), QStringLiteral("-o"), QStringLiteral("5"), QStringLiteral("-1")}
                          + extra + QStringList{endpoint.left(colon)},
                      20000);
}

// Starts the site's service with its plain server and TLS on securePort, with the certificates made in its folder;
// returns once both serve.
void startWithTls(MonitorSite &site, quint16 securePort)
{
    ReservedPort plain;
    site.setConfig(MonitorSite::DefaultConfig() + "[ModbusServer]\nCertificate=server.pem\nKey=server.key\n"
                   "CaCertificates=ca.pem\nTlsListen=127.0.0.1:" + QByteArray::number(securePort) + "\n");
    const QString server = QStringLiteral("127.0.0.1:%1").arg(plain.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 38).exitCode == 0, 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(QStringLiteral(
                                  "Modbus TCP server listening with TLS on 127.0.0.1:%1").arg(securePort)),
                              qPrintable(site.errorOutput()), 10000);
}

} // namespace

// The monitor's Modbus TCP server with mbpoll, a real client, against the simulator behind it.
class TstModbusServerClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsComeFromTheReadings();
    void exceptionsAndRefusedWrites_data();
    void exceptionsAndRefusedWrites();
    void clientsAreBounded();
    void offUntilSwitchedOn();
    void desktopAttachedToTheService();
    void buildingManagementWithPymodbus();
    void tlsByCertificate();
    void tlsWritesByRole();
    void tlsSettingsTold_data();
    void tlsSettingsTold();
};

void TstModbusServerClients::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
        QSKIP("mbpoll is not installed (scripts/install-deps installs it)");
}

void TstModbusServerClients::readsComeFromTheReadings()
{
    // The simulator also listens on Modbus TCP of its own: read there directly, it tells its own values.
    MonitorSite site({QStringLiteral("--modbus-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log")});
    ReservedPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 38).exitCode == 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String("Modbus TCP server listening on ") + server),
                             10000);

    const QString direct = site.simulator().modbusTcpPort().mid(QStringLiteral("modbus-tcp://").size());
    const QMap<int, int> measured = registersOf(mbpoll(server, 1, 30000, 38).out);
    const QMap<int, int> simulated = registersOf(mbpoll(direct, 1, 30000, 38).out);
    QCOMPARE(measured.size(), 38);
    QCOMPARE(measured.keys(), simulated.keys());
    for (int reg : measured.keys()) {
        // Voltages wander by a few tenths between two reads; everything else is the same.
        const int tolerance = reg <= 30012 ? 20 : 0;
        QVERIFY2(std::abs(measured.value(reg) - simulated.value(reg)) <= tolerance,
                 qPrintable(QStringLiteral("%1: %2 and %3").arg(reg).arg(measured.value(reg)).arg(simulated.value(reg))));
    }
    QCOMPARE(measured.value(30036), 100);
    QCOMPARE(registersOf(mbpoll(server, 3, 30080, 11).out), registersOf(mbpoll(direct, 3, 30080, 11).out));
    // The settings, which polling does not read, are read through the monitor's own queue.
    const QMap<int, int> settings = registersOf(mbpoll(server, 1, 40000, 28, true).out);
    QCOMPARE(settings.size(), 28);
    QCOMPARE(settings, registersOf(mbpoll(direct, 1, 40000, 28, true).out));
    // So are the registers read on their own.
    for (int reg : {51201, 51202, 51207, 30042}) {
        const QMap<int, int> single = registersOf(mbpoll(server, 3, reg, 1, true).out);
        QCOMPARE(single.size(), 1);
        QCOMPARE(single, registersOf(mbpoll(direct, 3, reg, 1, true).out));
    }

    // Thirty reads by a client in three seconds: the bus sees the polling's reads only.
    const QByteArray blockRead = "rx 01 04 75 30 00 26";
    const int before = site.simulator().count(blockRead);
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    for (int i = 0; i < 30; ++i)
        answered += mbpoll(server, 1, 30000, 38).exitCode == 0;
    const int reads = site.simulator().count(blockRead) - before;
    const int seconds = int(clock.elapsed() / 1000) + 1;
    QCOMPARE(answered, 30);
    QVERIFY2(reads <= seconds + 1, qPrintable(QStringLiteral("%1 block reads on the bus in %2 s").arg(reads).arg(seconds)));
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::exceptionsAndRefusedWrites_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("told");
    QTest::newRow("unknown register") << 1 << 35000 << 2 << false << QStringList() << "Illegal data address";
    QTest::newRow("across two blocks") << 1 << 30030 << 60 << false << QStringList() << "Illegal data address";
    QTest::newRow("holding as input") << 1 << 40000 << 2 << false << QStringList() << "Illegal data address";
    QTest::newRow("two single registers") << 1 << 51201 << 2 << true << QStringList() << "Illegal data address";
    QTest::newRow("listed, silent") << 5 << 30000 << 2 << false << QStringList() << "Target device failed to respond";
    QTest::newRow("not listed") << 9 << 30000 << 2 << false << QStringList() << "Target device failed to respond";
    // Not asked of the bus, which would hold the server while the read waits.
    QTest::newRow("a silent unit's settings") << 5 << 40000 << 2 << true << QStringList()
                                              << "Target device failed to respond";
    // mbpoll writes with function 6 one value and with 16 several.
    QTest::newRow("write one") << 1 << 40004 << 1 << true << QStringList({"--", "380"}) << "Illegal function";
    QTest::newRow("write several") << 1 << 40004 << 2 << true << QStringList({"--", "380", "50"}) << "Illegal function";
}

void TstModbusServerClients::exceptionsAndRefusedWrites()
{
    QFETCH(int, unit);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(bool, holding);
    QFETCH(QStringList, extra);
    QFETCH(QString, told);
    MonitorSite site({QStringLiteral("--log")});
    site.setConfig(QByteArray(MonitorSite::DefaultConfig()).replace("3, Lab", "3, Lab, 5, Gone"));
    ReservedPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 38).exitCode == 0, 20000);
    const int writes = site.simulator().count("rx 01 06") + site.simulator().count("rx 01 10");
    // mbpoll writes the values given after the host.
    QStringList values = extra;
    values.removeAll(QStringLiteral("--"));
    QElapsedTimer clock;
    clock.start();
    const ProgramRun written =
        values.isEmpty()
            ? mbpoll(server, unit, first, count, holding)
            : RunProgram(QStringLiteral("mbpoll"),
                         QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                                     QString::number(port.port()), QStringLiteral("-a"), QString::number(unit),
                                     QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-r"),
                                     QString::number(first), QStringLiteral("-0"), QStringLiteral("-o"),
                                     QStringLiteral("5"), QStringLiteral("127.0.0.1")}
                             + values,
                         20000);
    QVERIFY2((written.out + written.err).contains(told), qPrintable(written.out + written.err));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Every one of these is answered at once.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
#endif
    QCOMPARE(site.simulator().count("rx 01 06") + site.simulator().count("rx 01 10"), writes);
    // Nothing was asked of the bus on the client's account: not even of the silent unit.
    QCOMPARE(site.simulator().count("rx 05 03"), 0);
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::clientsAreBounded()
{
    MonitorSite site({});
    site.setConfig(MonitorSite::DefaultConfig() + "[ModbusServer]\nMaxClientsPerAddress=2\nIdleTimeout=3\nMaxClients=0\n");
    ReservedPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 2).exitCode == 0, 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String(
                                  "ModbusServer/MaxClients = \"0\" in the settings file is not 1 to 256; 32 is used.")),
                              qPrintable(site.errorOutput()), 10000);

    // Two held connections: a third from the same address is closed at once, long before the idle time.
    QTcpSocket first;
    QTcpSocket second;
    for (QTcpSocket *socket : {&first, &second}) {
        socket->connectToHost(QHostAddress::LocalHost, port.port());
        QVERIFY(socket->waitForConnected(5000));
    }
    QTcpSocket third;
    third.connectToHost(QHostAddress::LocalHost, port.port());
    QVERIFY(third.waitForConnected(5000));
    QTRY_COMPARE_WITH_TIMEOUT(third.state(), QAbstractSocket::UnconnectedState, 1500);
    QCOMPARE(first.state(), QAbstractSocket::ConnectedState);
    // ... and they go after the idle time.
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QAbstractSocket::UnconnectedState, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QAbstractSocket::UnconnectedState, 10000);

    // Half a frame holds nobody up: closed within the frame time, and others served meanwhile.
    QTcpSocket half;
    half.connectToHost(QHostAddress::LocalHost, port.port());
    QVERIFY(half.waitForConnected(5000));
    half.write(QByteArray("\x00\x01\x00", 3));
    QVERIFY(half.waitForBytesWritten(5000));
    QCOMPARE(mbpoll(server, 1, 30000, 2).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(half.state(), QAbstractSocket::UnconnectedState, 1500);

    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::offUntilSwitchedOn()
{
    // Nothing listens unless asked: the settings enable it, then on the default loopback port.
    MonitorSite site({});
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    QVERIFY2(!site.errorOutput().contains(QLatin1String("Modbus TCP server")), qPrintable(site.errorOutput()));
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::desktopAttachedToTheService()
{
    // The desktop program reads the units the service polls through its server, as through any gateway; the
    // bus sees the service's polling only.
    MonitorSite service({QStringLiteral("--log")});
    ReservedPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    QVERIFY(service.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 3, 30000, 38).exitCode == 0, 20000);

    QTemporaryDir desk;
    ReservedPort metrics;
    QFile config(desk.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Devices]\nDeviceVector=1, Hall, 3, Lab\n[Metrics]\nEnabled=true\nListen=127.0.0.1:"
                 + QByteArray::number(metrics.port()) + "\n");
    config.close();
    QProcess desktop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    desktop.setProcessEnvironment(environment);
    const int before = service.simulator().count("rx 03 04 75 30 00 26");
    QElapsedTimer clock;
    clock.start();
    desktop.start(QStringLiteral(VANTREL_EXECUTABLE),
                  {QStringLiteral("--port"), QStringLiteral("modbus-tcp://") + server, QStringLiteral("--data-dir"),
                   desk.path(), QStringLiteral("--connect")});
    QVERIFY(desktop.waitForStarted(10000));
    const QString page = QStringLiteral("http://127.0.0.1:%1/metrics").arg(metrics.port());
    QTRY_VERIFY_WITH_TIMEOUT(RunProgram(QStringLiteral("curl"), {QStringLiteral("-sf"), page})
                                 .out.contains(QLatin1String("vantrel_ups_status{ups=\"ups3\",address=\"3\",flag=\"OL\"} 1")),
                             30000);
    const QString values = RunProgram(QStringLiteral("curl"), {QStringLiteral("-sf"), page}).out;
    QVERIFY2(values.contains(QLatin1String("vantrel_ups_input_voltage_volts{ups=\"ups3\",address=\"3\",phase=\"L1\"} 2")),
             qPrintable(values));
    const int reads = service.simulator().count("rx 03 04 75 30 00 26") - before;
    const int seconds = int(clock.elapsed() / 1000) + 1;
    QVERIFY2(reads <= seconds + 1, qPrintable(QStringLiteral("%1 block reads in %2 s").arg(reads).arg(seconds)));
    desktop.terminate();
    QVERIFY(desktop.waitForFinished(10000));
    QCOMPARE(service.stop(), 0);
}

void TstModbusServerClients::buildingManagementWithPymodbus()
{
    // Debian's Python, with its pymodbus: a building-management system's client library.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import pymodbus")}).exitCode != 0)
        QSKIP("python3-pymodbus is not installed (scripts/install-deps installs it)");
    MonitorSite site({QStringLiteral("--modbus-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log")});
    ReservedPort port;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 38).exitCode == 0, 20000);
    const ProgramRun run = RunProgram(python, {QStringLiteral(BMS_CLIENT), QStringLiteral("127.0.0.1"),
                                               QString::number(port.port()), QStringLiteral("1")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject got = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QVERIFY2(got.value(QStringLiteral("connected")).toBool(), qPrintable(run.out + run.err));
    const QJsonArray measured = got.value(QStringLiteral("measured")).toArray();
    QCOMPARE(measured.size(), 14);
    const QString direct = site.simulator().modbusTcpPort().mid(QStringLiteral("modbus-tcp://").size());
    const QMap<int, int> simulated = registersOf(mbpoll(direct, 1, 30000, 14).out);
    QCOMPARE(measured.at(13).toInt(), simulated.value(30013));
    QVERIFY(std::abs(measured.at(0).toInt() - simulated.value(30000)) <= 20);
    const QMap<int, int> settings = registersOf(mbpoll(direct, 1, 40004, 2, true).out);
    QCOMPARE(got.value(QStringLiteral("setting")).toArray(), QJsonArray({settings.value(40004), settings.value(40005)}));
    // Writes refused as an illegal function, nothing sent to the unit; a unit not listed does not answer.
    QCOMPARE(got.value(QStringLiteral("write")).toInt(), 1);
    QCOMPARE(got.value(QStringLiteral("writes")).toInt(), 1);
    QCOMPARE(got.value(QStringLiteral("gone")).toInt(), 0x0B);
    QCOMPARE(site.simulator().count("rx 01 06") + site.simulator().count("rx 01 10"), 0);
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::tlsByCertificate()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import pymodbus")}).exitCode != 0)
        QSKIP("python3-pymodbus is not installed (scripts/install-deps installs it)");
    MonitorSite site({});
    TestCertificates certificates;
    QString error;
    QVERIFY2(certificates.make(site.dir(), &error), qPrintable(error));
    QVERIFY2(certificates.makeClient(site.dir(), QStringLiteral("bms"), QStringLiteral("Operator"), false, &error),
             qPrintable(error));
    QVERIFY2(certificates.makeClient(site.dir(), QStringLiteral("stranger"), QStringLiteral("Operator"), true, &error),
             qPrintable(error));
    ReservedPort secure;
    startWithTls(site, secure.port());
    if (QTest::currentTestFailed())
        return;
    const auto client = [&](const QString &name) {
        const QString dir = site.dir() + QLatin1Char('/');
        return RunProgram(python, {QStringLiteral(BMS_CLIENT), QStringLiteral("127.0.0.1"), QString::number(secure.port()),
                                   QStringLiteral("1"), name.isEmpty() ? QString() : dir + name + QStringLiteral(".pem"),
                                   name.isEmpty() ? QString() : dir + name + QStringLiteral(".key"), certificates.caFile});
    };
    // A certificate of the site's authority: read over TLS; its role maps to no level, so it writes nothing.
    const ProgramRun run = client(QStringLiteral("bms"));
    const QJsonObject got = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QVERIFY2(got.value(QStringLiteral("connected")).toBool(), qPrintable(run.out + run.err));
    QCOMPARE(got.value(QStringLiteral("measured")).toArray().size(), 14);
    QCOMPARE(got.value(QStringLiteral("write")).toInt(), 1);
    // Another authority's certificate, or none: nothing read.
    for (const QString &name : {QStringLiteral("stranger"), QString()}) {
        const QJsonObject refused = QJsonDocument::fromJson(client(name).out.toUtf8()).object();
        QVERIFY2(refused.value(QStringLiteral("measured")).isNull(), qPrintable(name));
    }
    // Told, once for the address however often it came back.
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String("Modbus TCP server: a TLS client from 127.0.0.1:")),
                              qPrintable(site.errorOutput()), 10000);
    QCOMPARE(site.errorOutput().count(QLatin1String("a TLS client from")), 1);
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::tlsWritesByRole()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import pymodbus")}).exitCode != 0)
        QSKIP("python3-pymodbus is not installed (scripts/install-deps installs it)");
    MonitorSite site({QStringLiteral("--modbus-tcp"), QStringLiteral("127.0.0.1:0")});
    TestCertificates certificates;
    QString error;
    QVERIFY2(certificates.make(site.dir(), &error), qPrintable(error));
    for (const auto &made : {std::make_pair("reader", "Operator"), std::make_pair("plain", ""),
                             std::make_pair("engineer", "Master")}) {
        QVERIFY2(certificates.makeClient(site.dir(), QLatin1String(made.first), QLatin1String(made.second), false,
                                         &error),
                 qPrintable(error));
    }
    ReservedPort secure;
    startWithTls(site, secure.port());
    if (QTest::currentTestFailed())
        return;
    const QString direct = site.simulator().modbusTcpPort().mid(QStringLiteral("modbus-tcp://").size());
    const QMap<int, int> before = registersOf(mbpoll(direct, 1, 40004, 2, true).out);
    QVERIFY(before.contains(40004) && before.value(40004) != 240);
    // What each write got: "written" or its exception code.
    const auto writes = [&](const QString &name, const QStringList &asked) {
        const QString dir = site.dir() + QLatin1Char('/');
        QStringList arguments{QStringLiteral(BMS_CLIENT), QStringLiteral("127.0.0.1"), QString::number(secure.port()),
                              QStringLiteral("1"), dir + name + QStringLiteral(".pem"), dir + name + QStringLiteral(".key"),
                              certificates.caFile};
        for (const QString &write : asked)
            arguments << QStringLiteral("--write=") + write;
        const ProgramRun run = RunProgram(python, arguments);
        const QJsonObject got = QJsonDocument::fromJson(run.out.toUtf8()).object();
        if (!got.value(QStringLiteral("connected")).toBool())
            qWarning("%s", qPrintable(run.out + run.err));
        return got.value(QStringLiteral("writes")).toArray().toVariantList();
    };
    // A role the settings do not map, or none: reads only, and nothing reaches the unit.
    QCOMPARE(writes(QStringLiteral("reader"), {QStringLiteral("40004=240")}), QVariantList{1});
    QCOMPARE(writes(QStringLiteral("plain"), {QStringLiteral("40004=240")}), QVariantList{1});
    QCOMPARE(site.simulator().count("rx 01 06"), 0);

    // Master: a servicer's setting refused, a register the map has not, a command value no command takes; then a
    // setting of its own, answered once the unit took it.
    QCOMPARE(writes(QStringLiteral("engineer"), {QStringLiteral("40001=2"), QStringLiteral("40002=1"),
                                                 QStringLiteral("20000=5"), QStringLiteral("40004=240")}),
             (QVariantList{1, 2, 3, QStringLiteral("written")}));
    QCOMPARE(site.simulator().count("rx 01 06 9c 44 00 f0"), 1);
    QCOMPARE(site.simulator().count("rx 01 06"), 1);
    const ProgramRun read = mbpoll(direct, 1, 40004, 1, true);
    QVERIFY2(registersOf(read.out).value(40004) == 240, qPrintable(read.out + read.err));
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String(
                                  "(Modbus TLS certificate CN=engineer at 127.0.0.1:")),
                              qPrintable(site.errorOutput()), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String("settings SystemVoltage = 240 written")),
                              qPrintable(site.errorOutput()), 15000);
    // The event log's record of it names the certificate.
    QFile clients(site.dir() + QStringLiteral("/EventLogClients.tsv"));
    QVERIFY(clients.open(QIODevice::ReadOnly));
    const QByteArray named = clients.readAll();
    QVERIFY2(named.contains("\tCN=engineer\t127.0.0.1:"), named.constData());

    // Two settings in one write (function 16), each to the unit in turn; the unit is free again at once.
    QCOMPARE(writes(QStringLiteral("engineer"), {QStringLiteral("40004=220:60")}), QVariantList{QStringLiteral("written")});
    const QMap<int, int> now = registersOf(mbpoll(direct, 1, 40004, 2, true).out);
    QCOMPARE(now.value(40004), 220);
    QCOMPARE(now.value(40005), 60);
    QCOMPARE(site.stop(), 0);
}

void TstModbusServerClients::tlsSettingsTold_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("served");
    QTest::newRow("no authority") << QByteArray("Certificate=server.pem\nKey=server.key\n")
                                  << "TLS needs Certificate, Key and CaCertificates set; no TLS is served." << false;
    QTest::newRow("missing file") << QByteArray("Certificate=none.pem\nKey=server.key\nCaCertificates=ca.pem\n")
                                  << "; no TLS is served." << false;
    QTest::newRow("not a certificate") << QByteArray("Certificate=server.pem\nKey=server.key\nCaCertificates=server.key\n")
                                       << "no certificate in" << false;
    // A role given a level that is none gives it nothing; the others keep theirs.
    QTest::newRow("role without a level")
        << QByteArray("Certificate=server.pem\nKey=server.key\nCaCertificates=ca.pem\nRoles=\"Engineer=Boss, Bms=User\"\n")
        << "ModbusServer/Roles: \"Engineer=Boss\" is not ROLE=User, Master or Servicer; ignored." << true;
}

void TstModbusServerClients::tlsSettingsTold()
{
    // Told, and the plain server goes on, reads only, rather than a server in the clear in TLS's place.
    QFETCH(QByteArray, settings);
    QFETCH(QString, told);
    QFETCH(bool, served);
    MonitorSite site({});
    TestCertificates certificates;
    QString error;
    QVERIFY2(certificates.make(site.dir(), &error), qPrintable(error));
    site.setConfig(MonitorSite::DefaultConfig() + "[ModbusServer]\n" + settings);
    ReservedPort plain;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(plain.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--modbus-listen"), server}));
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(told), qPrintable(site.errorOutput()), 15000);
    if (!served)
        QVERIFY(!site.errorOutput().contains(QLatin1String("with TLS on")));
    else
        QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String("with TLS on")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(mbpoll(server, 1, 30000, 38).exitCode == 0, 20000);
    QCOMPARE(site.stop(), 0);
}

QTEST_GUILESS_MAIN(TstModbusServerClients)
#include "tst_ModbusServerClients.moc"
