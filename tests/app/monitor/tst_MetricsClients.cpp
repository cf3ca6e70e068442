#include "MonitorSite.h"
#include "PrometheusServer.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

} // namespace

// The metrics endpoint of the programs with Prometheus' own tools, and against hostile clients.
class TstMetricsClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prometheusScrapesTheMonitor();
    void dashboardPanelsShowData();
    void fullBusPagesArriveWhole();
    void hostileClientsDoNotStopPolling();
    void offUntilSwitchedOn();
    void desktopProgramServesToo();
};

void TstMetricsClients::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("prometheus")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty())
        QSKIP("prometheus is not installed (scripts/install-deps installs it): prometheus and promtool are missing");
}

void TstMetricsClients::prometheusScrapesTheMonitor()
{
    // Unit 5 is listed but not on the bus.
    MonitorSite site({QStringLiteral("--scenario"), QStringLiteral("mains-failure=6@3")});
    site.setConfig(MonitorSite::DefaultConfig().replace("DeviceVector=1, Hall, 3, Lab",
                                                        "DeviceVector=1, Hall, 3, Lab, 5, Store"));
    const ReservedPort metricsPort;
    const QString metrics = QStringLiteral("127.0.0.1:%1").arg(metricsPort.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--metrics-listen"), metrics}));
    const QUrl url(QStringLiteral("http://%1/metrics").arg(metrics));
    QTRY_VERIFY_WITH_TIMEOUT(fetch(url).contains("vantrel_ups_input_voltage_volts{ups=\"ups3\""), 15000);
    QVERIFY(site.errorOutput().contains(QStringLiteral("Metrics served at http://%1/metrics").arg(metrics)));

    // Prometheus' own check has nothing to say about the page.
    QProcess check;
    check.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(check.waitForStarted());
    check.write(fetch(url));
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(30000));
    const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
    QVERIFY2(said.trimmed().isEmpty() && check.exitCode() == 0, said.constData());

    PrometheusServer prometheus;
    QVERIFY(prometheus.start(site.dir(), metrics));
    QTRY_VERIFY2_WITH_TIMEOUT(prometheus.isReady(), qPrintable(prometheus.log()), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(QStringLiteral("up{job=\"vantrel\"}")), 1.0, 20000);
    // The simulator's input voltage on L1, near 230 V, and the other phases beside it.
    QTRY_VERIFY_WITH_TIMEOUT(!qIsNaN(prometheus.query(
                                 QStringLiteral("vantrel_ups_input_voltage_volts{ups=\"ups1\",phase=\"L1\"}"))),
                             20000);
    const double l1 = prometheus.query(QStringLiteral("vantrel_ups_input_voltage_volts{ups=\"ups1\",phase=\"L1\"}"));
    QVERIFY2(l1 >= 226.9 && l1 <= 233.1, qPrintable(QString::number(l1)));
    QCOMPARE(prometheus.query(QStringLiteral("count(vantrel_ups_input_voltage_volts{ups=\"ups1\"})")), 3.0);
    QCOMPARE(prometheus.query(QStringLiteral("vantrel_ups_battery_charge_ratio{ups=\"ups1\"}")), 1.0);
    // Unit 3's mains fails: battery mode shows in its status flags, and the transfer is counted.
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(QStringLiteral("vantrel_ups_status{ups=\"ups3\",flag=\"OB\"}")), 1.0,
                              30000);
    QCOMPARE(prometheus.query(QStringLiteral("vantrel_ups_status{ups=\"ups3\",flag=\"OL\"}")), 0.0);
    QCOMPARE(prometheus.query(QStringLiteral("vantrel_ups_status{ups=\"ups1\",flag=\"OL\"}")), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(
        prometheus.query(QStringLiteral("vantrel_ups_transfers_to_battery_total{ups=\"ups3\"}")) >= 1, 20000);
    // The missing unit: listed, not up, its polls failing for want of an answer, none of its values made up.
    QCOMPARE(prometheus.query(QStringLiteral("vantrel_ups_up{ups=\"ups5\"}")), 0.0);
    QVERIFY(prometheus.query(QStringLiteral("vantrel_ups_poll_failures_total{ups=\"ups5\",reason=\"timeout\"}")) >= 1);
    QVERIFY(qIsNaN(prometheus.query(QStringLiteral("count(vantrel_ups_input_voltage_volts{ups=\"ups5\"})"))));
    QCOMPARE(prometheus.query(QStringLiteral("vantrel_bus_connected")), 1.0);
    QVERIFY(prometheus.query(QStringLiteral("vantrel_bus_exchange_duration_seconds_count")) > 10);
}

void TstMetricsClients::dashboardPanelsShowData()
{
    // The shipped dashboard against a real Prometheus scraping the monitor: every panel's query has data, with
    // the unit and bus variables at "All" as Grafana opens it.
    QFile file(QStringLiteral(DASHBOARD_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject dashboard = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(!dashboard.value(QStringLiteral("panels")).toArray().isEmpty());
    QStringList variables;
    for (const QJsonValue &variable : dashboard.value(QStringLiteral("templating")).toObject().value(QStringLiteral("list")).toArray())
        variables << variable.toObject().value(QStringLiteral("name")).toString();
    QCOMPARE(variables, (QStringList{"datasource", "bus", "ups"}));

    MonitorSite site({});
    const ReservedPort metricsPort;
    const QString metrics = QStringLiteral("127.0.0.1:%1").arg(metricsPort.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--metrics-listen"), metrics}));
    PrometheusServer prometheus;
    QVERIFY(prometheus.start(site.dir(), metrics));
    QTRY_VERIFY2_WITH_TIMEOUT(prometheus.isReady(), qPrintable(prometheus.log()), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(prometheus.query(QStringLiteral("count(vantrel_ups_up == 1)")), 2.0, 20000);
    // The unit variable's values.
    QCOMPARE(prometheus.query(QStringLiteral("count(count by (ups) (vantrel_ups_up))")), 2.0);
    for (const QJsonValue &panel : dashboard.value(QStringLiteral("panels")).toArray()) {
        const QString title = panel.toObject().value(QStringLiteral("title")).toString();
        const QJsonArray targets = panel.toObject().value(QStringLiteral("targets")).toArray();
        QVERIFY2(!targets.isEmpty(), qPrintable(title));
        for (const QJsonValue &target : targets) {
            QString expression = target.toObject().value(QStringLiteral("expr")).toString();
            // Nothing of one site in it.
            QVERIFY2(!expression.contains(QLatin1String("ups=\"")) && !expression.contains(QLatin1String("bus=\"")),
                     qPrintable(expression));
            expression.replace(QLatin1String("$__rate_interval"), QLatin1String("30s"))
                .replace(QLatin1String("$__range"), QLatin1String("30s"))
                .replace(QLatin1String("$bus"), QLatin1String(".*"))
                .replace(QLatin1String("$ups"), QLatin1String(".*"));
            QTRY_VERIFY2_WITH_TIMEOUT(!qIsNaN(prometheus.query(QStringLiteral("count(%1)").arg(expression))),
                                      qPrintable(title + QStringLiteral(": ") + expression), 30000);
        }
    }
    QCOMPARE(site.stop(), 0);
}

// A bus of 247 units makes a page of about 2 MB: every scrape, by curl and by Prometheus, gets all of it.
void TstMetricsClients::fullBusPagesArriveWhole()
{
    MonitorSite site({}, QStringLiteral("1-247"));
    QByteArray units;
    for (int address = 1; address <= 247; ++address)
        units += (address > 1 ? ", " : "") + QByteArray::number(address) + ", Unit " + QByteArray::number(address);
    site.setConfig(MonitorSite::DefaultConfig().replace("DeviceVector=1, Hall, 3, Lab", "DeviceVector=" + units));
    const ReservedPort metricsPort;
    const QString metrics = QStringLiteral("127.0.0.1:%1").arg(metricsPort.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("5"), QStringLiteral("--metrics-listen"), metrics}));
    const QUrl url(QStringLiteral("http://%1/metrics").arg(metrics));
    QTRY_VERIFY_WITH_TIMEOUT(fetch(url).contains("vantrel_ups_alarm{ups=\"ups247\",address=\"247\""), 60000);
    const int size = fetch(url).size();
    QVERIFY2(size > 1024 * 1024, qPrintable(QString::number(size)));

    // curl, a hundred times in one run, each on a connection of its own: the size it got, and how it ended.
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--max-time"),
                          QStringLiteral("10"), QStringLiteral("--write-out"), QStringLiteral("%{http_code} %{size_download} %{exitcode}\\n")};
    for (int i = 0; i < 100; ++i)
        arguments << QStringLiteral("--output") << QStringLiteral("/dev/null") << url.toString();
    const ProgramRun curl = RunProgram(QStringLiteral("curl"), arguments, 120000);
    QCOMPARE(curl.exitCode, 0);
    const QStringList lines = curl.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 100);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        QCOMPARE(fields.value(0), QStringLiteral("200"));
        QVERIFY2(fields.value(1).toInt() > 1024 * 1024, qPrintable(line));
        QCOMPARE(fields.value(2), QStringLiteral("0"));
    }

    // Prometheus, a hundred scrapes: none failed, each with every series. With the sanitizers the monitor's own
    // thread is too slow to make such a page within a scraper's time-out; the pages' wholeness is shown above.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers make a 247-unit page too slow for a scraper's time-out");
#endif
    const QString interval = QStringLiteral("300ms");
    const double wanted = 100;
    PrometheusServer prometheus;
    QVERIFY(prometheus.start(site.dir(), metrics, interval));
    QTRY_VERIFY2_WITH_TIMEOUT(prometheus.isReady(), qPrintable(prometheus.log()), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        prometheus.query(QStringLiteral("count_over_time(up{job=\"vantrel\"}[10m])")) >= wanted, 90000);
    const double scrapes = prometheus.query(QStringLiteral("count_over_time(up{job=\"vantrel\"}[10m])"));
    QCOMPARE(prometheus.query(QStringLiteral("sum_over_time(up{job=\"vantrel\"}[10m])")), scrapes);
    const double fewest = prometheus.query(QStringLiteral("min_over_time(scrape_samples_scraped{job=\"vantrel\"}[10m])"));
    QVERIFY2(fewest > 20000, qPrintable(QString::number(fewest)));
    QCOMPARE(prometheus.query(QStringLiteral("count(vantrel_ups_up == 1)")), 247.0);
}

void TstMetricsClients::hostileClientsDoNotStopPolling()
{
    MonitorSite site({});
    const ReservedPort metricsPort;
    const QString metrics = QStringLiteral("127.0.0.1:%1").arg(metricsPort.port());
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--metrics-listen"), metrics}));
    const QUrl url(QStringLiteral("http://%1/metrics").arg(metrics));
    QTRY_VERIFY_WITH_TIMEOUT(fetch(url).contains("vantrel_ups_up{ups=\"ups1\",address=\"1\"} 1"), 15000);
    const QHostAddress host(QHostAddress::LocalHost);
    const quint16 port = quint16(metrics.section(QLatin1Char(':'), 1).toUInt());

    // Many that start a request and never end it, some that send garbage, and one that reads nothing.
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    for (int i = 0; i < 60; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, port);
        if (i % 6 == 0)
            socket->write(QByteArray(20000, '\x07'));
        else
            socket->write("GET /metrics HTTP/1.1\r\nHost: x\r\n");
        hostile.push_back(std::move(socket));
    }
    auto reader = std::make_unique<QTcpSocket>();
    reader->setReadBufferSize(1);
    reader->connectToHost(host, port);
    reader->write("GET /metrics HTTP/1.1\r\n\r\n");
    hostile.push_back(std::move(reader));

    // Polling goes on meanwhile: the units stay fresh for Network UPS Tools clients.
    QElapsedTimer clock;
    clock.start();
    for (int second = 1; second <= 6; ++second) {
        QCOMPARE(site.status(1), QStringLiteral("OL"));
        QTRY_VERIFY(clock.elapsed() >= second * 1000);
    }
    // Once the hostile clients are cut off, the page is served again, with the polls counted meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(fetch(url).contains("vantrel_ups_up{ups=\"ups1\",address=\"1\"} 1"), 20000);
    const QByteArray page = fetch(url);
    const int at = page.indexOf("vantrel_ups_polls_total{ups=\"ups1\",address=\"1\"} ");
    QVERIFY(at > 0);
    const QString line = QString::fromUtf8(page.mid(at)).section(QLatin1Char('\n'), 0, 0);
    const int polls = line.section(QLatin1Char(' '), -1).toInt();
    QVERIFY2(polls >= 6, qPrintable(QString::number(polls)));
    QCOMPARE(site.program().state(), QProcess::Running);
}

void TstMetricsClients::offUntilSwitchedOn()
{
    // Without the option or the settings, nothing listens on the usual port; a bad endpoint ends the monitor.
    MonitorSite site({});
    const ReservedPort reserved;
    const quint16 port = reserved.port();
    site.setConfig(MonitorSite::DefaultConfig() + "[Metrics]\nEnabled=false\nListen=127.0.0.1:"
                   + QByteArray::number(port) + "\n");
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!probe.waitForConnected(2000));
    QVERIFY(!site.errorOutput().contains(QLatin1String("Metrics")));

    const ProgramRun bad = RunProgram(QStringLiteral(VANTREL_MONITOR),
                                      {QStringLiteral("--port"), QStringLiteral("/dev/null"),
                                       QStringLiteral("--metrics-listen"), QStringLiteral("localhost:99999")});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY2(bad.err.contains(QLatin1String("--metrics-listen")), qPrintable(bad.err));
}

void TstMetricsClients::desktopProgramServesToo()
{
    MonitorSite site({});
    const ReservedPort reserved;
    const quint16 port = reserved.port();
    site.setConfig(MonitorSite::DefaultConfig() + "[Metrics]\nEnabled=true\nListen=127.0.0.1:"
                   + QByteArray::number(port) + "\n");
    QVERIFY(site.start(QStringLiteral(VANTREL_EXECUTABLE), {QStringLiteral("--connect")}));
    QTRY_VERIFY_WITH_TIMEOUT(fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)))
                                 .contains("vantrel_ups_status{ups=\"ups3\",address=\"3\",flag=\"OL\"} 1"),
                             20000);
}

QTEST_GUILESS_MAIN(TstMetricsClients)
#include "tst_MetricsClients.moc"
