// What the metrics cost: the page for eight units with every value fresh, how long it takes to render on the
// program's thread (once a second), its size, and a scrape through the HTTP server on the loopback, alone and
// with 32 clients at once.
// Usage: bench_metrics [UNITS]   (default 8)

#include "devices/DeviceModel.h"
#include "metrics/MetricsServer.h"
#include "metrics/UpsMetrics.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "startup/CoreObjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// One GET in its own socket; the time in milliseconds, or -1.
double scrape(quint16 port, qint64 *bytes)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    socket.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
    qint64 received = 0;
    while (socket.waitForReadyRead(5000))
        received += socket.readAll().size();
    received += socket.readAll().size();
    if (bytes)
        *bytes = received;
    return clock.nsecsElapsed() / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(fraction * (values.size() - 1))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int units = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    for (int address = 1; address <= units; ++address)
        objects.deviceModel->addDevice(address, QStringLiteral("Unit %1").arg(address));
    const auto feed = [&] {
        for (int address = 1; address <= units; ++address) {
            for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
                objects.deviceModel->deviceParameters(address, {key}).first()->setValue(230.0 + address);
            for (unsigned long key : {Keys::ControllerState, Keys::UpsState, Keys::UpsAlarm, Keys::MonitorAlarm})
                objects.deviceModel->deviceParameters(address, {key}).first()->setValue(key == Keys::ControllerState ? 4 : 0);
        }
    };
    feed();

    std::vector<double> renders;
    QByteArray page;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer clock;
        clock.start();
        page = objects.upsMetrics->render();
        renders.push_back(clock.nsecsElapsed() / 1e6);
    }
    out << QStringLiteral("metrics, %1 units: page %2 KB, %3 series; render median %4 ms, 99th %5 ms\n")
               .arg(units)
               .arg(page.size() / 1024.0, 0, 'f', 1)
               .arg(page.count('\n') - page.count("\n#"))
               .arg(percentile(renders, 0.5), 0, 'f', 3)
               .arg(percentile(renders, 0.99), 0, 'f', 3);

    QStringList errors;
    if (!objects.metricsServer->listen({{QHostAddress::LocalHost, 0}}, &errors)) {
        out << "the metrics server did not listen: " << errors.join(QLatin1Char(' ')) << '\n';
        return 1;
    }
    objects.upsMetrics->publishTo(objects.metricsServer);
    const quint16 port = quint16(objects.metricsServer->listenAddresses().first().section(QLatin1Char(':'), -1).toUInt());
    std::vector<double> alone;
    qint64 bytes = 0;
    for (int i = 0; i < 200; ++i)
        alone.push_back(scrape(port, &bytes));
    out << QStringLiteral("scrape alone (%1 bytes): median %2 ms, 99th %3 ms\n")
               .arg(bytes)
               .arg(percentile(alone, 0.5), 0, 'f', 2)
               .arg(percentile(alone, 0.99), 0, 'f', 2);

    std::vector<double> together(32);
    std::vector<std::thread> clients;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < 32; ++i)
        clients.emplace_back([&together, i, port] { together[size_t(i)] = scrape(port, nullptr); });
    for (std::thread &client : clients)
        client.join();
    out << QStringLiteral("32 clients at once: all served in %1 ms, slowest %2 ms\n")
               .arg(all.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(*std::max_element(together.begin(), together.end()), 0, 'f', 1);
    QElapsedTimer closing;
    closing.start();
    objects.metricsServer->close();
    out << QStringLiteral("server closed in %1 ms\n").arg(closing.nsecsElapsed() / 1e6, 0, 'f', 1);
    return 0;
}
