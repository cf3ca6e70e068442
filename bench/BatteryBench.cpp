// How well the battery health estimate follows a battery that fades: the simulator's string loses 2 % of its
// capacity a simulated month; the monitoring objects poll it, the discharge recorder keeps each test, and the
// estimate made from the records is set beside the simulator's true capacity and its true day of crossing 80 %.
//
// The simulator runs its battery faster than real time (--battery-speed) and ages it faster still
// (--month-seconds): the records' real seconds are put back into the simulated calendar before the fit, as if
// the months had passed.

#include "battery/BatteryHealth.h"
#include "battery/DischargeLog.h"
#include "battery/DischargeRecorder.h"
#include "bus/BusSession.h"
#include "devices/CommandRunner.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "startup/CoreObjects.h"

#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

constexpr double FadePerMonth = 0.02;
constexpr double MonthSeconds = 30;
constexpr double Speed = 120;
constexpr int DeepTestSeconds = 8;
constexpr int ShallowTestSeconds = 1;
constexpr double HealthTarget = 10;
constexpr double DateTarget = 45;
const QDate SimulatedEpoch(2026, 1, 1);


// The record in the simulated calendar: its start the day the simulated months put it on, its seconds of
// discharge the simulated ones.
DischargeLog::Record simulated(DischargeLog::Record record, const QDateTime &realStart)
{
    const double months = realStart.msecsTo(record.start) / 1000.0 / MonthSeconds;
    record.start = QDateTime(SimulatedEpoch, QTime(0, 0), Qt::UTC).addSecs(qint64(months * 30 * 86400));
    for (DischargeLog::Sample &sample : record.samples)
        sample.seconds *= Speed;
    return record;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QTemporaryDir dir;
    CoreObjects objects(dir.path());
    objects.deviceModel->addDevice(1, QStringLiteral("Fading"));
    QVector<DischargeLog::Record> records;
    QObject::connect(objects.dischargeRecorder, &DischargeRecorder::recorded,
                     [&records](const DischargeLog::Record &record) { records.append(record); });

    QProcess simulator;
    const QDateTime realStart = QDateTime::currentDateTimeUtc();
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--units"), QStringLiteral("1"), QStringLiteral("--scenario"),
                     QStringLiteral("fading=%1").arg(FadePerMonth * 100), QStringLiteral("--month-seconds"),
                     QString::number(MonthSeconds), QStringLiteral("--battery-speed"), QString::number(Speed)});
    if (!EventWait::Until([&] { return simulator.canReadLine() || simulator.waitForReadyRead(100); }, 5000)) {
        out << "the simulator did not start\n";
        return 1;
    }
    const QString port = QString::fromLocal8Bit(simulator.readLine().trimmed());
    objects.busSession->setPollingInterval(250);
    objects.busSession->open(port, 9600);
    if (!EventWait::Until([&] { return objects.unitStatuses->status(1).chargePercent.has_value(); }, 10000)) {
        out << "the simulated unit was not read\n";
        return 1;
    }

    const auto monthsNow = [&realStart] { return realStart.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0 / MonthSeconds; };
    const auto estimate = [&] {
        QVector<DischargeLog::Record> inCalendar;
        for (const DischargeLog::Record &record : qAsConst(records))
            inCalendar.append(simulated(record, realStart));
        const QDateTime now = QDateTime(SimulatedEpoch, QTime(0, 0), Qt::UTC).addSecs(qint64(monthsNow() * 30 * 86400));
        return BatteryHealth::Of(inCalendar, 1, QDate(), now);
    };
    const auto discharge = [&](int seconds) {
        const int before = records.size();
        if (!EventWait::Until([&] { return objects.commandRunner->run(1, CommandRunner::Command::StartBatteryTest, seconds); }, 10000))
            return false;
        return EventWait::Until([&] { return records.size() > before; }, (seconds + 20) * 1000);
    };
    const auto waitUntilMonth = [&](double month) { return EventWait::Until([&] { return monthsNow() >= month; }, 600000); };

    bool met = true;
    const auto unknownCheck = [&](const char *what) {
        const BatteryHealth::Estimate made = estimate();
        out << QStringLiteral("%1: %2 (target: unknown)\n")
                   .arg(QLatin1String(what), made.known ? QStringLiteral("%1 %").arg(made.health * 100, 0, 'f', 1)
                                                        : QStringLiteral("unknown"));
        met = met && !made.known;
    };

    if (!discharge(ShallowTestSeconds)) {
        out << "the shallow test was not recorded\n";
        return 1;
    }
    out << QStringLiteral("shallow test: %1 points deep\n").arg(records.last().depth().value_or(-1));
    unknownCheck("estimate after a shallow test");
    // Spread over most of the string's way down to 80 %, as monthly tests and outages would be.
    const double months[] = {0.5, 4.25, 8};
    for (int i = 0; i < 3; ++i) {
        if (!waitUntilMonth(months[i]) || !discharge(DeepTestSeconds)) {
            out << "a deep test was not recorded\n";
            return 1;
        }
        const std::optional<BatteryHealth::Point> point = BatteryHealth::PointOf(simulated(records.last(), realStart));
        out << QStringLiteral("discharge %1 at month %2: %3 points deep, shows %4 % (true %5 %)\n")
                   .arg(i + 1)
                   .arg(monthsNow(), 0, 'f', 1)
                   .arg(records.last().depth().value_or(-1))
                   .arg(point ? point->health * 100 : -1, 0, 'f', 1)
                   .arg((1 - FadePerMonth * monthsNow()) * 100, 0, 'f', 1);
        if (qEnvironmentVariableIsSet("VANTREL_BENCH_VERBOSE"))
            out << records.last().toJson() << '\n';
        out.flush();
        if (i == 0)
            unknownCheck("estimate after one deep discharge");
    }
    const BatteryHealth::Estimate made = estimate();
    const double truth = 1 - FadePerMonth * monthsNow();
    const QDate trueCrossing = SimulatedEpoch.addDays(qint64(std::lround((1 - 0.8) / FadePerMonth * 30)));
    const double healthError = made.known ? std::abs(made.health - truth) * 100 : 1e9;
    const double dateError = made.replaceBy ? std::abs(made.replaceBy->daysTo(trueCrossing)) : 1e9;
    out << QStringLiteral("health after 3 deep discharges: %1 % ± %2 (true %3 %), off by %4 points (target %5)\n")
               .arg(made.health * 100, 0, 'f', 1)
               .arg(made.uncertainty * 100, 0, 'f', 1)
               .arg(truth * 100, 0, 'f', 1)
               .arg(healthError, 0, 'f', 1)
               .arg(HealthTarget, 0, 'f', 0);
    out << QStringLiteral("predicted 80 % date: %1 (true %2), off by %3 days (target %4)\n")
               .arg(made.replaceBy ? made.replaceBy->toString(Qt::ISODate) : QStringLiteral("none"),
                    trueCrossing.toString(Qt::ISODate))
               .arg(dateError, 0, 'f', 0)
               .arg(DateTarget, 0, 'f', 0);
    met = met && healthError <= HealthTarget && dateError <= DateTarget;
    out << (met ? "all targets met\n" : "a target was missed\n");
    objects.busSession->close();
    simulator.kill();
    simulator.waitForFinished();
    return met ? 0 : 1;
}
