// Network UPS Tools server speed: 16 clients each pipelining GET VAR requests (64 in one write, then their
// answers), against the monitor's server and, side by side in the same run, against NUT's own upsd with the
// dummy-ups driver, as shipped. Prints each rate and their ratio.
// Usage: bench_nut [SECONDS] [CLIENTS]   (defaults 3 and 16)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Batch = 64;

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool answers(quint16 port, const QByteArray &ups)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("GET VAR " + ups + " ups.status\n");
    return socket.waitForReadyRead(1000) && socket.readLine().startsWith("VAR ");
}

bool waitForAnswers(quint16 port, const QByteArray &ups, int timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(timeout)) {
        if (answers(port, ups))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Answers per second to clients pipelining requests for seconds.
double rate(quint16 port, const QByteArray &ups, int clients, int seconds)
{
    QByteArray batch;
    for (int i = 0; i < Batch; ++i)
        batch += "GET VAR " + ups + " ups.status\n";
    std::atomic<qint64> answered{0};
    std::atomic<bool> failed{false};
    std::atomic<int> ready{0};
    std::atomic<qint64> started{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&] {
            // A server that counts clients per address may not have let the probes go yet: asked again.
            int fd = -1;
            for (int attempt = 0; attempt < 50 && fd < 0; ++attempt) {
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                timeval timeout{5, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
                const QByteArray probe = "VER\n";
                char line[256];
                if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
                    || ::send(fd, probe.constData(), size_t(probe.size()), 0) != probe.size()
                    || ::recv(fd, line, sizeof line, 0) <= 0) {
                    ::close(fd);
                    fd = -1;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            if (fd < 0) {
                failed = true;
                ++ready;
                return;
            }
            ++ready;
            while (ready < clients)
                std::this_thread::yield();
            char buffer[65536];
            while (clock.elapsed() - started < seconds * 1000 && !failed) {
                if (::send(fd, batch.constData(), size_t(batch.size()), 0) != batch.size()) {
                    failed = true;
                    break;
                }
                int lines = 0;
                while (lines < Batch) {
                    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                    if (got <= 0) {
                        failed = true;
                        break;
                    }
                    for (ssize_t i = 0; i < got; ++i)
                        lines += buffer[i] == '\n';
                }
                answered += lines;
            }
            ::close(fd);
        });
    }
    while (ready < clients)
        std::this_thread::yield();
    started = clock.elapsed();
    for (std::thread &thread : threads)
        thread.join();
    return failed ? -1 : answered * 1000.0 / (clock.elapsed() - started);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 16;
    QTemporaryDir dir;

    // The monitor, polling one simulated unit.
    QProcess simulator;
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--modbus-tcp"),
                     QStringLiteral("127.0.0.1:0")});
    QString bus;
    for (int line = 0; line < 2; ++line) {
        if (!simulator.canReadLine() && !simulator.waitForReadyRead(5000)) {
            out << "the simulator did not start\n";
            return 1;
        }
        bus = QString::fromLocal8Bit(simulator.readLine().trimmed());
    }
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    config.open(QIODevice::WriteOnly);
    config.write("[Devices]\nDeviceVector=1, Unit 1\n");
    config.close();
    const quint16 ours = freePort();
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    monitor.start(QStringLiteral(MONITOR_EXECUTABLE),
                  {QStringLiteral("--port"), bus, QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--nut-listen"),
                   QStringLiteral("127.0.0.1:%1").arg(ours), QStringLiteral("--interval"), QStringLiteral("1")});
    monitor.closeReadChannel(QProcess::StandardError);
    if (!waitForAnswers(ours, "ups1", 15000)) {
        out << "the monitor's server did not answer\n";
        return 1;
    }
    const double monitorRate = rate(ours, "ups1", clients, seconds);
    out << clients << " pipelining clients, " << Batch << " requests a write, " << seconds << " s each:\n";
    out << "  vantrel-monitor: " << QString::number(monitorRate, 'f', 0) << " requests/s\n";
    out.flush();
    monitor.terminate();
    monitor.waitForFinished(10000);
    simulator.terminate();
    simulator.waitForFinished();

    // upsd as shipped, serving the dummy-ups driver, from a folder of its own.
    const QString upsd = QStringLiteral("/lib/nut/upsd");
    const QString driver = QStringLiteral("/lib/nut/dummy-ups");
    if (!QFile::exists(upsd) || !QFile::exists(driver)) {
        out << "  upsd: not installed (nut-server), no comparison\n";
        return 0;
    }
    const QString nut = dir.filePath(QStringLiteral("nut"));
    QDir().mkpath(nut);
    const quint16 theirs = freePort();
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(nut + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    };
    write(QStringLiteral("ups.conf"), "[ups1]\n  driver = dummy-ups\n  port = ups1.dev\n");
    write(QStringLiteral("ups1.dev"), "ups.status: OL\nbattery.charge: 100\n");
    write(QStringLiteral("upsd.conf"), "LISTEN 127.0.0.1 " + QByteArray::number(theirs) + "\nMAXCONN 1024\n");
    write(QStringLiteral("upsd.users"), "");
    write(QStringLiteral("nut.conf"), "MODE=netserver\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"NUT_CONFPATH", "NUT_STATEPATH", "NUT_ALTPIDPATH"})
        environment.insert(QString::fromLatin1(name), nut);
    const QStringList user = geteuid() == 0 ? QStringList{QStringLiteral("-u"), QStringLiteral("root")} : QStringList();
    QProcess dummy;
    dummy.setProcessEnvironment(environment);
    dummy.start(driver, QStringList{QStringLiteral("-a"), QStringLiteral("ups1"), QStringLiteral("-F")} + user);
    QThread::msleep(1500);
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(upsd, QStringList{QStringLiteral("-F")} + user);
    double upsdRate = -1;
    if (waitForAnswers(theirs, "ups1", 15000))
        upsdRate = rate(theirs, "ups1", clients, seconds);
    server.terminate();
    server.waitForFinished(5000);
    dummy.terminate();
    dummy.waitForFinished(5000);
    if (upsdRate <= 0) {
        out << "  upsd: did not answer\n";
        return 1;
    }
    out << "  upsd:            " << QString::number(upsdRate, 'f', 0) << " requests/s\n";
    out << "  ratio: " << QString::number(monitorRate / upsdRate, 'f', 1) << " (target >= 5)\n";
    return monitorRate > 0 ? 0 : 1;
}
