// Time of one full polling round (ping, information block, core-values block per unit) through the real
// Modbus module against the simulator paced at the wire speed, next to the wire time of the same frames; then
// the same round through RTU over TCP (a 9600 Bd line behind the simulated device server) and through Modbus TCP
// on the loopback, unpaced, where the round time is the program's and the system's own. Last, how soon the first
// request follows Connect, as the programs open the bus.
// Usage: bench_modbus_round [UNITS] [ROUNDS] [BAUD...]   (defaults 8, 5, and both 9600 and 115200)

#include "async/Token.h"
#include "bus/BusCapacity.h"
#include "bus/BusSession.h"
#include "devices/DeviceModel.h"
#include "devices/DevicePoller.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusModule.h"
#include "startup/CoreObjects.h"

#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

// Request and reply sizes on the wire, check bytes included: ping, information block, core-values block.
constexpr int BytesPerUnit = (8 + 7) + (8 + 27) + (8 + 81);


// The round's time over its wire time: the program's own share shows as the excess over 1.
double target(int baud)
{
    return baud <= 9600 ? 1.05 : 1.25;
}

enum class Transport { Serial, RtuOverTcp, ModbusTcp };

// The port name the simulator prints for the transport: its pseudo-terminal first, then its listener.
QString startSimulator(QProcess &simulator, const QStringList &addresses, int baud, Transport transport)
{
    QStringList arguments{QStringLiteral("--units"), addresses.join(QLatin1Char(','))};
    if (baud > 0)
        arguments << QStringLiteral("--wire-speed") << QString::number(baud);
    if (transport == Transport::RtuOverTcp)
        arguments << QStringLiteral("--tcp-rtu") << QStringLiteral("127.0.0.1:0");
    else if (transport == Transport::ModbusTcp)
        arguments << QStringLiteral("--modbus-tcp") << QStringLiteral("127.0.0.1:0");
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE), arguments);
    const int lines = transport == Transport::Serial ? 1 : 2;
    QString port;
    for (int line = 0; line < lines; ++line) {
        if (!EventWait::Until([&] { return simulator.canReadLine() || simulator.waitForReadyRead(100); }, 5000))
            return {};
        port = QString::fromLocal8Bit(simulator.readLine().trimmed());
    }
    return port;
}

bool bench(QTextStream &out, int units, int rounds, int baud, Transport transport = Transport::Serial)
{
    QStringList addresses;
    for (int unit = 1; unit <= units; ++unit)
        addresses << QString::number(unit);
    QProcess simulator;
    const QString port = startSimulator(simulator, addresses, baud, transport);
    if (port.isEmpty()) {
        out << "the simulator did not start\n";
        return false;
    }

    ConnectionHub hub;
    ModbusModule module;
    hub.registerConnectionModule(0, &module);
    bool opened = false;
    hub.openConnection(0, ModbusConnectContent::SetupOpenToken(Token::Trier([&](Token *) { opened = true; }), 0,
                                                               port, baud > 0 ? baud : 9600));
    if (!EventWait::Until([&] { return opened; }, 5000)) {
        out << "cannot open " << port << '\n';
        return false;
    }

    // The wire time counts the 3.5 characters of silence before each frame, request and reply, as the line needs.
    const double wireMs = baud > 0 ? units * BusCapacity::WireMsPerUnit(baud) : 0;
    const double framesMs = baud > 0 ? units * BytesPerUnit * 10.0 * 1000.0 / baud : 0;
    out << port << ": units: " << units << ", frames per round: " << units * 3 << ", bytes per round: "
        << units * BytesPerUnit << '\n';
    if (baud > 0)
        out << "wire time of one round at " << baud << " Bd 8N1: " << QString::number(wireMs, 'f', 1)
            << " ms with the silences before each frame (" << QString::number(framesMs, 'f', 1) << " ms of frames)\n";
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
        if (!EventWait::Until([&] { return pending == 0; }, 30000)) {
            out << "round " << round << " did not finish\n";
            return false;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        out << "round " << round << ": " << QString::number(ms, 'f', 1) << " ms";
        if (baud > 0)
            out << ", ratio " << QString::number(ms / wireMs, 'f', 3);
        out << (failed ? QStringLiteral(", %1 failed").arg(failed) : QString()) << '\n';
    }
    if (baud > 0)
        out << "mean at " << baud << " Bd: " << QString::number(total / rounds, 'f', 1) << " ms, ratio "
            << QString::number(total / rounds / wireMs, 'f', 3) << " (target <= " << target(baud) << ")\n";
    else
        out << "mean unpaced: " << QString::number(total / rounds, 'f', 1) << " ms a round, "
            << QString::number(total / rounds / (units * 3), 'f', 2) << " ms an exchange\n";
    out.flush();
    simulator.terminate();
    simulator.waitForFinished();
    return true;
}

// Connect as the programs do it, to the first unit's first answer (its request's way and the simulator's reply
// on the loopback are a millisecond of it), five times over.
bool firstPoll(QTextStream &out, Transport transport)
{
    QProcess simulator;
    const QString port = startSimulator(simulator, {QStringLiteral("1")}, 0, transport);
    if (port.isEmpty()) {
        out << "the simulator did not start\n";
        return false;
    }
    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Unit 1"));
    double slowest = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool answered = false;
        const QMetaObject::Connection connection = QObject::connect(
            objects.devicePoller, &DevicePoller::pingEnded, [&](int, bool yes) { answered = answered || yes; });
        QElapsedTimer clock;
        clock.start();
        objects.busSession->open(port, 9600);
        const bool done = EventWait::Until([&] { return answered; }, 10000);
        slowest = std::max(slowest, clock.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
        if (!done) {
            out << "no answer after Connect to " << port << '\n';
            return false;
        }
        objects.busSession->close();
        if (!EventWait::Until([&] { return objects.busSession->state() == BusSession::State::Closed; }, 10000)) {
            out << "the bus did not close\n";
            return false;
        }
    }
    out << port << ": Connect to the first answer, slowest of 5: " << QString::number(slowest, 'f', 1)
        << " ms (target <= 100)\n";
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
    // A device server passes the frames of a 9600 Bd line; a Modbus TCP gateway on the loopback answers at once.
    if (!bench(out, units, rounds, 9600, Transport::RtuOverTcp) || !bench(out, units, rounds, 0, Transport::ModbusTcp))
        return 1;
    if (!firstPoll(out, Transport::Serial) || !firstPoll(out, Transport::ModbusTcp))
        return 1;
    return 0;
}
