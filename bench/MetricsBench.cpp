// What the metrics cost: the live page of a polled bus (the simulator on the loopback, every unit answering), the
// time to make it on the program's thread, its size, and scrapes through the HTTP server, each checked to have
// received the whole page: in a row, and with 32 clients at once.
// Usage: bench_metrics [UNITS] [SCRAPES]   (defaults 247 and 100)

#include "bus/BusSession.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "metrics/MetricsServer.h"
#include "metrics/UpsMetrics.h"
#include "startup/CoreObjects.h"

#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {


struct Scrape
{
    double ms = -1;
    bool whole = false;
    qint64 bytes = 0;
};

// One GET in its own socket, read to its end; whole when the body is as long as its Content-Length says.
Scrape scrape(quint16 port)
{
    Scrape result;
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return result;
    socket.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QByteArray all;
    while (socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    result.ms = clock.nsecsElapsed() / 1e6;
    const int end = all.indexOf("\r\n\r\n");
    const int length = all.indexOf("Content-Length: ");
    if (all.startsWith("HTTP/1.1 200") && end > 0 && length > 0 && length < end) {
        const qint64 expected = all.mid(length + 16, all.indexOf('\r', length) - length - 16).toLongLong();
        result.bytes = all.size() - end - 4;
        result.whole = expected > 0 && result.bytes == expected && all.endsWith('\n');
    }
    return result;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(fraction * (values.size() - 1))];
}

// Runs the scrapes on other threads while this one turns the event loop, which makes the pages.
std::vector<Scrape> scrapeFromThreads(quint16 port, int clients, int each)
{
    std::vector<Scrape> results(size_t(clients * each));
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            for (int i = 0; i < each; ++i)
                results[size_t(client * each + i)] = scrape(port);
            ++done;
        });
    }
    while (done < clients)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (std::thread &thread : threads)
        thread.join();
    return results;
}

int wholeCount(const std::vector<Scrape> &scrapes)
{
    return int(std::count_if(scrapes.begin(), scrapes.end(), [](const Scrape &s) { return s.whole; }));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int units = argc > 1 ? std::clamp(atoi(argv[1]), 1, 247) : 247;
    const int scrapes = argc > 2 ? std::max(1, atoi(argv[2])) : 100;

    QProcess simulator;
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--units"), QStringLiteral("1-%1").arg(units), QStringLiteral("--modbus-tcp"),
                     QStringLiteral("127.0.0.1:0")});
    QString port;
    for (int line = 0; line < 2; ++line) {
        if (!EventWait::Until([&] { return simulator.canReadLine() || simulator.waitForReadyRead(100); }, 5000)) {
            out << "the simulator did not start\n";
            return 1;
        }
        port = QString::fromLocal8Bit(simulator.readLine().trimmed());
    }

    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    for (int address = 1; address <= units; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Unit %1").arg(address));
    objects.busSession->setPollingInterval(1000);
    objects.busSession->open(port, 9600);
    const auto allRead = [&] {
        for (int address = 1; address <= units; ++address) {
            const UnitStatus status = objects.unitStatuses->status(address);
            if (!status.controllerState || !status.alarmsKnown || !status.inputVolts[0] || !status.chargePercent)
                return false;
        }
        return true;
    };
    if (!EventWait::Until(allRead, 120000)) {
        out << "not every unit was read within two minutes\n";
        return 1;
    }

    std::vector<double> renders;
    QByteArray page;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        page = objects.upsMetrics->render();
        renders.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    out << QStringLiteral("metrics, %1 units polled: page %2 KB, %3 series; made in median %4 ms, 99th %5 ms "
                          "(once a scrape, at most once a second)\n")
               .arg(units)
               .arg(page.size() / 1024.0, 0, 'f', 1)
               .arg(page.count('\n') - page.count("\n#"))
               .arg(percentile(renders, 0.5), 0, 'f', 2)
               .arg(percentile(renders, 0.99), 0, 'f', 2);

    QStringList errors;
    if (!objects.metricsServer->listen({{QHostAddress::LocalHost, 0}}, &errors)) {
        out << "the metrics server did not listen: " << errors.join(QLatin1Char(' ')) << '\n';
        return 1;
    }
    objects.upsMetrics->publishTo(objects.metricsServer);
    const quint16 serverPort =
        quint16(objects.metricsServer->listenAddresses().first().section(QLatin1Char(':'), -1).toUInt());

    const std::vector<Scrape> alone = scrapeFromThreads(serverPort, 1, scrapes);
    std::vector<double> times;
    for (const Scrape &s : alone)
        times.push_back(s.ms);
    out << QStringLiteral("%1 scrapes in a row (%2 bytes): %3 whole (target: all); median %4 ms, 99th %5 ms\n")
               .arg(scrapes)
               .arg(alone.back().bytes)
               .arg(wholeCount(alone))
               .arg(percentile(times, 0.5), 0, 'f', 2)
               .arg(percentile(times, 0.99), 0, 'f', 2);

    QElapsedTimer all;
    all.start();
    const std::vector<Scrape> together = scrapeFromThreads(serverPort, 32, 1);
    double slowest = 0;
    for (const Scrape &s : together)
        slowest = std::max(slowest, s.ms);
    out << QStringLiteral("32 clients at once: %1 whole (target: all), all served in %2 ms, slowest %3 ms\n")
               .arg(wholeCount(together))
               .arg(all.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(slowest, 0, 'f', 1);
    out << QStringLiteral("pages made for %1 scrapes: %2\n")
               .arg(scrapes + 32)
               .arg(objects.metricsServer->pagesMade());
    QElapsedTimer closing;
    closing.start();
    objects.metricsServer->close();
    out << QStringLiteral("server closed in %1 ms\n").arg(closing.nsecsElapsed() / 1e6, 0, 'f', 1);
    objects.busSession->close();
    simulator.terminate();
    simulator.waitForFinished();
    return wholeCount(alone) == scrapes && wholeCount(together) == 32 ? 0 : 1;
}
