// Time of one full polling round (ping, information block, core-values block per unit) through the real
// Modbus module against the simulator paced at 9600 Bd, next to the wire time of the same frames.
// Usage: bench_modbus_round [UNITS] [ROUNDS]   (defaults 8 and 5)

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

#include <functional>

namespace {

constexpr int Baud = 9600;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int units = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    if (units < 1 || units > 247 || rounds < 1) {
        out << "usage: bench_modbus_round [UNITS 1-247] [ROUNDS]\n";
        return 2;
    }

    QStringList addresses;
    for (int unit = 1; unit <= units; ++unit)
        addresses << QString::number(unit);
    QProcess simulator;
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--units"), addresses.join(QLatin1Char(',')), QStringLiteral("--wire-speed"),
                     QString::number(Baud)});
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(5000)) {
        out << "the simulator did not start\n";
        return 1;
    }
    const QString port = QString::fromLocal8Bit(simulator.readLine().trimmed());

    ConnectionHub hub;
    ModbusModule module;
    hub.registerConnectionModule(0, &module);
    bool opened = false;
    hub.openConnection(0, ModbusConnectContent::SetupOpenToken(Token::Trier([&](Token *) { opened = true; }), 0,
                                                               port, Baud));
    if (!spin([&] { return opened; }, 5000)) {
        out << "cannot open " << port << '\n';
        return 1;
    }

    const double wireMs = units * BytesPerUnit * 10.0 * 1000.0 / Baud;
    out << "units: " << units << ", frames per round: " << units * 3 << ", bytes per round: "
        << units * BytesPerUnit << '\n';
    out << "wire time of one round at " << Baud << " Bd 8N1: " << QString::number(wireMs, 'f', 1) << " ms\n";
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
            return 1;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        out << "round " << round << ": " << QString::number(ms, 'f', 1) << " ms, ratio "
            << QString::number(ms / wireMs, 'f', 3) << (failed ? QStringLiteral(", %1 failed").arg(failed) : QString())
            << '\n';
    }
    out << "mean: " << QString::number(total / rounds, 'f', 1) << " ms, ratio "
        << QString::number(total / rounds / wireMs, 'f', 3) << " (target <= 1.10)\n";
    simulator.terminate();
    simulator.waitForFinished();
    return 0;
}
