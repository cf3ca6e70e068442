// Time of one full polling round (ping, information block, core-values block per unit) through the real
// Modbus module against the simulator paced at the wire speed, next to the wire time of the same frames.
// Usage: bench_modbus_round [UNITS] [ROUNDS] [BAUD...]   (defaults 8, 5, and both 9600 and 115200)

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

// Request and reply sizes on the wire, check bytes included: ping, information block, core-values block.
constexpr int BytesPerUnit = (8 + 7) + (8 + 27) + (8 + 81);

bool spin(const std::function<bool()> &done, int timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeout))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The round's time over its wire time: the program's own share shows as the excess over 1.
double target(int baud)
{
    return baud <= 9600 ? 1.05 : 1.25;
}

bool bench(QTextStream &out, int units, int rounds, int baud)
{
    QStringList addresses;
    for (int unit = 1; unit <= units; ++unit)
        addresses << QString::number(unit);
    QProcess simulator;
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--units"), addresses.join(QLatin1Char(',')), QStringLiteral("--wire-speed"),
                     QString::number(baud)});
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(5000)) {
        out << "the simulator did not start\n";
        return false;
    }
    const QString port = QString::fromLocal8Bit(simulator.readLine().trimmed());

    ConnectionHub hub;
    ModbusModule module;
    hub.registerConnectionModule(0, &module);
    bool opened = false;
    hub.openConnection(0, ModbusConnectContent::SetupOpenToken(Token::Trier([&](Token *) { opened = true; }), 0,
                                                               port, baud));
    if (!spin([&] { return opened; }, 5000)) {
        out << "cannot open " << port << '\n';
        return false;
    }

    const double wireMs = units * BytesPerUnit * 10.0 * 1000.0 / baud;
    out << "units: " << units << ", frames per round: " << units * 3 << ", bytes per round: "
        << units * BytesPerUnit << '\n';
    out << "wire time of one round at " << baud << " Bd 8N1: " << QString::number(wireMs, 'f', 1) << " ms\n";
    double total = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Past the buffers' fresh copies, so every block is read from the line.
        QThread::msleep(1000);
        QCoreApplication::processEvents();
        int pending = 0;
        int failed = 0;
        QElapsedTimer timer;
        timer.start();
        for (int unit = 1; unit <= units; ++unit) {
            for (unsigned long key : {Keys::Ping, Keys::ControllerState, Keys::InVoltageA}) {
                ++pending;
                Token *token = Token::Guarantee([&](Token *t) {
                    --pending;
                    failed += t->isCompleted() ? 0 : 1;
                });
                hub.executeToken(CoreContent::SetupToken(token, unit, key, Receive, 0));
            }
        }
        if (!spin([&] { return pending == 0; }, 30000)) {
            out << "round " << round << " did not finish\n";
            return false;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        out << "round " << round << ": " << QString::number(ms, 'f', 1) << " ms, ratio "
            << QString::number(ms / wireMs, 'f', 3) << (failed ? QStringLiteral(", %1 failed").arg(failed) : QString())
            << '\n';
    }
    out << "mean at " << baud << " Bd: " << QString::number(total / rounds, 'f', 1) << " ms, ratio "
        << QString::number(total / rounds / wireMs, 'f', 3) << " (target <= " << target(baud) << ")\n";
    out.flush();
    simulator.terminate();
    simulator.waitForFinished();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int units = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QVector<int> bauds;
    for (int i = 3; i < argc; ++i)
        bauds << QString::fromLocal8Bit(argv[i]).toInt();
    if (bauds.isEmpty())
        bauds = {9600, 115200};
    if (units < 1 || units > 247 || rounds < 1 || std::any_of(bauds.cbegin(), bauds.cend(), [](int b) { return b <= 0; })) {
        out << "usage: bench_modbus_round [UNITS 1-247] [ROUNDS] [BAUD...]\n";
        return 2;
    }
    for (int baud : bauds) {
        if (!bench(out, units, rounds, baud))
            return 1;
    }
    return 0;
}
