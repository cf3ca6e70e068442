#include "MonitorSite.h"
#include "PrometheusServer.h"
#include "SnmpMaster.h"
#include "Upsmon.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString Mib = QStringLiteral(".1.3.6.1.2.1.33");

QString mib(const QString &suffix)
{
    return Mib + QLatin1Char('.') + suffix;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The value of one sample of a metrics page, or -1 when it is not there.
double sample(const QString &page, const QString &series)
{
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(series + QLatin1Char(' ')))
            return line.mid(series.size() + 1).toDouble();
    }
    return -1;
}

} // namespace

// One vantrel-monitor polling several buses whose units share addresses, read by the clients of its services.
class TstSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAddressesKeptApart();
    void lostBusLeavesTheOthersAtTheirPace();
    void twoSitesOneSetOfTools();
    void siteErrorsTold_data();
    void siteErrorsTold();

private:
    // A monitor of the buses in dir, serving NUT and metrics on the ports given.
    bool startMonitor(QProcess *monitor, const QString &dir, const QStringList &extra);
    QString metrics() { return RunProgram(QStringLiteral("curl"), {QStringLiteral("-sf"), m_metricsUrl}).out; }

    QString m_metricsUrl;
};

void TstSite::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("snmpd"), {QStringLiteral("/usr/sbin")}).isEmpty(),
             "net-snmp's agent is missing: run scripts/install-deps");
}

bool TstSite::startMonitor(QProcess *monitor, const QString &dir, const QStringList &extra)
{
    monitor->setProgram(QStringLiteral(VANTREL_MONITOR));
    monitor->setArguments(QStringList{QStringLiteral("--data-dir"), dir, QStringLiteral("--interval"),
                                      QStringLiteral("1")}
                          + extra);
    monitor->start();
    return monitor->waitForStarted(10000);
}

void TstSite::sameAddressesKeptApart()
{
    // Bus a behind a transparent device server, listed in the site file; bus b behind a Modbus TCP gateway, given
    // on the command line; on b only, unit 3 has a fan fault.
    UpsSimulator busA({QStringLiteral("--units"), QStringLiteral("1,3"), QStringLiteral("--tcp-rtu"),
                       QStringLiteral("127.0.0.1:0")});
    UpsSimulator busB({QStringLiteral("--units"), QStringLiteral("1,3"), QStringLiteral("--modbus-tcp"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--scenario"), QStringLiteral("fan-fault@3")});
    QVERIFY(busA.start() && busB.start());
    QTemporaryDir dir;
    ReservedPort nut;
    ReservedPort web;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")),
                      MonitorSite::DefaultConfig().replace("[Devices]\nDeviceVector=1, Hall, 3, Lab\n", "")
                          + "[Snmp]\nPingInterval=1\n[Buses]\na=" + busA.tcpRtuPort().toLatin1() + ",19200\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a/config.ini")), "[Devices]\nDeviceVector=1, Hall A, 3, Lab A\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b/config.ini")), "[Devices]\nDeviceVector=1, Hall B, 3, Lab B\n"));
    SnmpMaster master(dir.path(), {QStringLiteral("a-ups3"), QStringLiteral("b-ups3"), QStringLiteral("ups3")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    m_metricsUrl = QStringLiteral("http://127.0.0.1:%1/metrics").arg(web.port());
    ReservedPort modbusA;
    ReservedPort modbusB;
    QProcess monitor;
    QVERIFY(startMonitor(&monitor, dir.path(),
                         {QStringLiteral("--bus"), QStringLiteral("b=") + busB.modbusTcpPort(),
                          QStringLiteral("--nut-listen"), QStringLiteral("127.0.0.1:%1").arg(nut.port()),
                          QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:%1").arg(web.port()),
                          QStringLiteral("--snmp-agentx"), master.socket(), QStringLiteral("--modbus-listen"),
                          QStringLiteral("a=127.0.0.1:%1").arg(modbusA.port()), QStringLiteral("--modbus-listen"),
                          QStringLiteral("b=127.0.0.1:%1").arg(modbusB.port())}));
    const QString server = QStringLiteral("@127.0.0.1:%1").arg(nut.port());
    const auto upsc = [&](const QString &unit) {
        return ParseUpsc(RunProgram(QStringLiteral("upsc"), {unit + server}).out);
    };

    // Each unit once, under its bus's name, with its own values.
    QTRY_COMPARE_WITH_TIMEOUT(upsc(QStringLiteral("b-ups3")).value(QStringLiteral("ups.status")),
                              QStringLiteral("OL ALARM"), 20000);
    QCOMPARE(RunProgram(QStringLiteral("upsc"), {QStringLiteral("-l"), server.mid(1)}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"a-ups1", "a-ups3", "b-ups1", "b-ups3"}));
    QTRY_COMPARE_WITH_TIMEOUT(upsc(QStringLiteral("a-ups3")).value(QStringLiteral("ups.status")), QStringLiteral("OL"),
                              20000);
    QVERIFY(!upsc(QStringLiteral("a-ups3")).contains(QStringLiteral("ups.alarm")));
    QVERIFY(upsc(QStringLiteral("ups3")).isEmpty());
    const QString list = RunProgram(QStringLiteral("upsc"), {QStringLiteral("-L"), server.mid(1)}).out;
    QVERIFY2(list.contains(QLatin1String("a-ups3: Lab A")) && list.contains(QLatin1String("b-ups3: Lab B")),
             qPrintable(list));

    QString page;
    QTRY_VERIFY_WITH_TIMEOUT(sample(page = metrics(), QStringLiteral("vantrel_ups_up{ups=\"a-ups3\",bus=\"a\",address=\"3\"}"))
                                 == 1,
                             20000);
    QCOMPARE(sample(page, QStringLiteral("vantrel_ups_up{ups=\"b-ups3\",bus=\"b\",address=\"3\"}")), 1.0);
    QCOMPARE(page.count(QRegularExpression(QStringLiteral("^vantrel_ups_up\\{"), QRegularExpression::MultilineOption)),
             4);
    QCOMPARE(sample(page, QStringLiteral("vantrel_ups_status{ups=\"b-ups3\",bus=\"b\",address=\"3\",flag=\"ALARM\"}")), 1.0);
    QCOMPARE(sample(page, QStringLiteral("vantrel_ups_status{ups=\"a-ups3\",bus=\"a\",address=\"3\",flag=\"ALARM\"}")), 0.0);
    QCOMPARE(sample(page, QStringLiteral("vantrel_bus_connected{port=\"%1\",bus=\"b\"}").arg(busB.modbusTcpPort())), 1.0);

    // upsIdentName and upsAlarmsPresent in each unit's own context; nothing in the bare one.
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("b-ups3"), mib(QStringLiteral("1.6.1.0"))),
                              mib(QStringLiteral("1.6.1.0 = 1")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("a-ups3"), mib(QStringLiteral("1.6.1.0"))),
                              mib(QStringLiteral("1.6.1.0 = 0")), 20000);
    QCOMPARE(master.get(QStringLiteral("a-ups3"), mib(QStringLiteral("1.1.5.0"))), mib(QStringLiteral("1.1.5.0 = \"Lab A\"")));
    QCOMPARE(master.get(QStringLiteral("b-ups3"), mib(QStringLiteral("1.1.5.0"))), mib(QStringLiteral("1.1.5.0 = \"Lab B\"")));
    QVERIFY(!master.get(QStringLiteral("ups3"), mib(QStringLiteral("1.1.5.0"))).contains(QLatin1String("Lab")));

    // Each bus's Modbus TCP server serves its own unit 3: its alarm word (30085-30088) set on b only.
    const auto alarmWord = [](const ReservedPort &port) {
        const ProgramRun run = RunProgram(QStringLiteral("mbpoll"),
                                          {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                                           QString::number(port.port()), QStringLiteral("-a"), QStringLiteral("3"),
                                           QStringLiteral("-t"), QStringLiteral("3"), QStringLiteral("-r"),
                                           QStringLiteral("30085"), QStringLiteral("-0"), QStringLiteral("-c"),
                                           QStringLiteral("4"), QStringLiteral("-1"), QStringLiteral("127.0.0.1")});
        if (run.exitCode != 0)
            return -1LL;
        long long sum = 0;
        static const QRegularExpression value(QStringLiteral("^\\[\\d+\\]:\\s+(\\d+)"), QRegularExpression::MultilineOption);
        for (auto match = value.globalMatch(run.out); match.hasNext();)
            sum += match.next().captured(1).toLongLong();
        return sum;
    };
    QTRY_VERIFY_WITH_TIMEOUT(alarmWord(modbusB) > 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(alarmWord(modbusA), 0LL, 20000);

    // The alert names the unit as the services do; each bus keeps its own logs.
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT((told += monitor.readAllStandardError()).contains("ups-alarm b-ups3: Lab B (b-ups3)"), 10000);
    QVERIFY2(!told.contains("ups-alarm a-ups3"), told.constData());
    QVERIFY2(told.contains("Bus a: Connected to " + busA.tcpRtuPort().toLatin1() + " at 19200 Bd"), told.constData());
    monitor.terminate();
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitCode(), 0);
    for (const char *bus : {"a", "b"}) {
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("%1/EventLog.bin").arg(QLatin1String(bus)))).size() > 0);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("%1/ParameterLog.bin").arg(QLatin1String(bus)))).size() > 0);
    }
}

void TstSite::lostBusLeavesTheOthersAtTheirPace()
{
    // Bus a's gateway goes; bus b keeps a poll a second. A bus whose port never opens is tried again meanwhile.
    UpsSimulator busA({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--modbus-tcp"),
                       QStringLiteral("127.0.0.1:0")});
    UpsSimulator busB({QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--modbus-tcp"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--log")});
    QVERIFY(busA.start() && busB.start());
    QTemporaryDir dir;
    ReservedPort web;
    ReservedPort closed;
    for (const char *bus : {"a", "b", "c"})
        QVERIFY(writeFile(dir.filePath(QStringLiteral("%1/config.ini").arg(QLatin1String(bus))), "[Devices]\nDeviceVector=1, Hall\n"));
    m_metricsUrl = QStringLiteral("http://127.0.0.1:%1/metrics").arg(web.port());
    QProcess monitor;
    QVERIFY(startMonitor(&monitor, dir.path(),
                         {QStringLiteral("--bus"), QStringLiteral("a=") + busA.modbusTcpPort(), QStringLiteral("--bus"),
                          QStringLiteral("b=") + busB.modbusTcpPort(), QStringLiteral("--bus"),
                          QStringLiteral("c=modbus-tcp://127.0.0.1:%1").arg(closed.port()),
                          QStringLiteral("--metrics-listen"), QStringLiteral("127.0.0.1:%1").arg(web.port()),
                          QStringLiteral("--reply-wait"), QStringLiteral("300")}));
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT((told += monitor.readAllStandardError()).contains("Bus c: ")
                                 && told.contains("trying again every 10 s"),
                             15000);
    QTRY_COMPARE_WITH_TIMEOUT(sample(metrics(), QStringLiteral("vantrel_ups_up{ups=\"a-ups1\",bus=\"a\",address=\"1\"}")),
                              1.0, 15000);
    busA.kill();
    QTRY_VERIFY_WITH_TIMEOUT((told += monitor.readAllStandardError()).contains("Bus a: Connection to"), 15000);
    // From now on bus b is polled once a tick while a is lost and c refused.
    const int before = busB.count("rx 01");
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(busB.count("rx 01") >= before + 6, 20000);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
#endif
    QCOMPARE(sample(metrics(), QStringLiteral("vantrel_ups_up{ups=\"b-ups1\",bus=\"b\",address=\"1\"}")), 1.0);
    QVERIFY(monitor.state() == QProcess::Running);
    monitor.terminate();
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitCode(), 0);
}

void TstSite::twoSitesOneSetOfTools()
{
    // Two services, each with a bus "a" of units 1 and 3, watched by one Prometheus, one snmpd and one upsmon.
    if (QStandardPaths::findExecutable(QStringLiteral("prometheus")).isEmpty())
        QSKIP("prometheus is not installed (scripts/install-deps installs it)");
    const QString upsmon = Upsmon::Program();
    if (upsmon.isEmpty())
        QSKIP("upsmon of nut-client is not installed");
    QTemporaryDir dir;
    SnmpMaster master(dir.path(), {QStringLiteral("s1-a-ups1"), QStringLiteral("s2-a-ups1")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    struct Service
    {
        UpsSimulator bus{{QStringLiteral("--units"), QStringLiteral("1,3"), QStringLiteral("--modbus-tcp"),
                          QStringLiteral("127.0.0.1:0")}};
        ReservedPort nut;
        ReservedPort web;
        QProcess monitor;
        QString address(const ReservedPort &port) const { return QStringLiteral("127.0.0.1:%1").arg(port.port()); }
    };
    Service services[2];
    for (int i = 0; i < 2; ++i) {
        Service &service = services[i];
        QVERIFY(service.bus.start());
        const QString folder = dir.filePath(QStringLiteral("site%1").arg(i + 1));
        QVERIFY(writeFile(folder + QStringLiteral("/config.ini"),
                          MonitorSite::DefaultConfig().replace("[Devices]\nDeviceVector=1, Hall, 3, Lab\n", "")
                              + QStringLiteral("[Snmp]\nPingInterval=1\nContextPrefix=s%1-\n[Buses]\na=%2\n")
                                    .arg(i + 1)
                                    .arg(service.bus.modbusTcpPort())
                                    .toLatin1()));
        QVERIFY(writeFile(folder + QStringLiteral("/a/config.ini"),
                          QStringLiteral("[Devices]\nDeviceVector=1, Hall %1, 3, Lab %1\n").arg(i + 1).toUtf8()));
        QVERIFY(startMonitor(&service.monitor, folder,
                             {QStringLiteral("--nut-listen"), service.address(service.nut), QStringLiteral("--metrics-listen"),
                              service.address(service.web), QStringLiteral("--snmp-agentx"), master.socket()}));
    }

    PrometheusServer prometheus;
    QVERIFY(prometheus.start(dir.path(), {services[0].address(services[0].web), services[1].address(services[1].web)}));
    QTRY_VERIFY_WITH_TIMEOUT(prometheus.isReady(), 30000);
    // Both scraped: the same bus and unit names, told apart by their instance.
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(QStringLiteral("count(vantrel_ups_up{bus=\"a\"} == 1)")), 4.0, 60000);
    QCOMPARE(prometheus.query(QStringLiteral("count(count by (instance) (vantrel_ups_up{ups=\"a-ups1\"}))")), 2.0);
    QCOMPARE(prometheus.query(QStringLiteral("count(vantrel_ups_info{ups=\"a-ups1\",name=\"Hall 2\",instance=\"%1\"})")
                                  .arg(services[1].address(services[1].web))),
             1.0);

    // One snmpd, each service under its prefix.
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("s1-a-ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall 1\"")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("s2-a-ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall 2\"")), 20000);

    // One upsmon, a unit of each.
    const QString first = QStringLiteral("a-ups1@") + services[0].address(services[0].nut);
    const QString second = QStringLiteral("a-ups3@") + services[1].address(services[1].nut);
    Upsmon watcher(dir.path(), upsmon, {first, second});
    QVERIFY(watcher.start());
    QTRY_VERIFY2_WITH_TIMEOUT(watcher.said(qPrintable(QStringLiteral("Logged into UPS ") + first))
                                  && watcher.said(qPrintable(QStringLiteral("Logged into UPS ") + second)),
                              watcher.log().constData(), 20000);
    QVERIFY2(!watcher.said("Communications with UPS") && !QFileInfo::exists(watcher.shutdownFlag()),
             watcher.log().constData());
    for (Service &service : services) {
        service.monitor.terminate();
        QVERIFY(service.monitor.waitForFinished(10000));
        QCOMPARE(service.monitor.exitCode(), 0);
    }
}

void TstSite::siteErrorsTold_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QByteArray>("busConfig");
    const QByteArray site = "[Buses]\nb1=modbus-tcp://127.0.0.1:1502\n";
    QTest::newRow("name") << QByteArray("[Buses]\nb%20x=/dev/ttyUSB0\n") << QStringList() << "write it as NAME=PORT[,BAUD]" << QByteArray();
    QTest::newRow("port") << QByteArray("[Buses]\nb1=ftp://x\n") << QStringList() << "Bus b1: " << QByteArray();
    QTest::newRow("no port") << QByteArray("[Buses]\nb1=\n") << QStringList() << "Bus b1: no port given" << QByteArray();
    QTest::newRow("baud") << QByteArray("[Buses]\nb1=/dev/ttyUSB0,fast\n") << QStringList()
                          << "Bus b1: baud rate \"fast\"" << QByteArray();
    QTest::newRow("twice") << QByteArray() << QStringList({"--bus", "x=/dev/ttyUSB0", "--bus", "x=/dev/ttyUSB1"})
                           << "Bus x is given twice" << QByteArray();
    QTest::newRow("port too") << site << QStringList({"--port", "/dev/ttyUSB0"}) << "lists buses: --port is for" << QByteArray();
    QTest::newRow("both") << QByteArray() << QStringList({"--port", "/dev/ttyUSB0", "--bus", "x=/dev/ttyUSB1"})
                          << "Give either --port or --bus" << QByteArray();
    QTest::newRow("devices") << site << QStringList({"--add-device", "3"}) << "/NAME with --add-device" << QByteArray();
    QTest::newRow("bus option") << QByteArray() << QStringList({"--bus", "-x=/dev/ttyUSB0"}) << "write it as NAME=PORT" << QByteArray();
    QTest::newRow("server of no bus") << site << QStringList({"--modbus-listen", "127.0.0.1:1502"})
                                      << "name the bus, as BUS=ADDRESS:PORT" << QByteArray();
    QTest::newRow("server of another bus") << site << QStringList({"--modbus-listen", "b2=127.0.0.1:1502"})
                                           << "there is no bus b2" << QByteArray();
    QTest::newRow("server named on one bus") << QByteArray() << QStringList({"--port", "/dev/ttyUSB0", "--modbus-listen", "b1=127.0.0.1:1502"})
                                             << "without a bus name" << QByteArray();
    // A bus's own settings file that is not one: nothing is started, nothing written.
    QTest::newRow("bus settings") << site << QStringList() << "cannot be read" << QByteArray::fromHex("00015b44657669636573ff0a");
}

void TstSite::siteErrorsTold()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    QFETCH(QByteArray, busConfig);
    QTemporaryDir dir;
    if (!config.isEmpty())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")), config));
    if (!busConfig.isEmpty())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("b1/config.ini")), busConfig));
    const ProgramRun run = RunProgram(QStringLiteral(VANTREL_MONITOR),
                                      QStringList{QStringLiteral("--data-dir"), dir.path()} + arguments, 20000);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
    // Nothing was started nor written: no bus folder, no log.
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("b1"))), !busConfig.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("EventLog.bin"))));
}

QTEST_GUILESS_MAIN(TstSite)
#include "tst_Site.moc"
