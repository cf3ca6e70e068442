// Judges a soak run: reads the program's two log files, the simulator's output of every start, the times the
// port was taken away and the resource samples, prints the figures and one PASS or FAIL line.
// Usage: vantrel-soak-check --data DIR --samples FILE --yanks FILE --units N --period SECONDS
//                           --simulator-log FILE [--simulator-log FILE ...] [--headless]
// --headless judges the headless monitor, which holds no records at all: its memory must stay flat.
// Samples: one line per sample, "epoch rss_kb cpu_ticks open_fds threads". Yanks: "epoch_down epoch_up" lines.

#include "records/EventLogModel.h"
#include "records/LogTypes.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>
#include <QtEndian>

#include <unistd.h>

namespace {

struct Sample
{
    qint64 time;
    double rssMb;
    qint64 cpuTicks;
    int fds;
    int threads;
};

struct Transition
{
    int unit;
    bool failed;
    qint64 time;
};

struct Window
{
    qint64 from;
    qint64 to;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> lines(const QString &path)
{
    return readFile(path).split('\n');
}

bool within(const QVector<Window> &windows, qint64 from, qint64 to)
{
    for (const Window &window : windows) {
        if (window.from <= to && from <= window.to)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("data folder"), QStringLiteral("dir"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"), QStringLiteral("samples"), QStringLiteral("file"));
    const QCommandLineOption yanksOption(QStringLiteral("yanks"), QStringLiteral("yanks"), QStringLiteral("file"));
    const QCommandLineOption unitsOption(QStringLiteral("units"), QStringLiteral("units"), QStringLiteral("n"));
    const QCommandLineOption periodOption(QStringLiteral("period"), QStringLiteral("period"), QStringLiteral("s"));
    const QCommandLineOption simulatorOption(QStringLiteral("simulator-log"), QStringLiteral("log"),
                                             QStringLiteral("file"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"), QStringLiteral("no records held"));
    parser.addOptions({data, samplesOption, yanksOption, unitsOption, periodOption, simulatorOption, headlessOption});
    parser.process(app);
    QTextStream out(stdout);
    const int units = parser.value(unitsOption).toInt();
    const qint64 period = parser.value(periodOption).toLongLong();
    QStringList failures;

    // Resources.
    QVector<Sample> samples;
    for (const QByteArray &line : lines(parser.value(samplesOption))) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 5)
            samples.append({f[0].toLongLong(), f[1].toDouble() / 1024, f[2].toLongLong(), f[3].toInt(), f[4].toInt()});
    }
    if (samples.size() < 3) {
        out << "FAIL: fewer than three samples\n";
        return 1;
    }
    const qint64 start = samples.first().time;
    const qint64 end = samples.last().time;
    const double hours = double(end - start) / 3600;
    // Memory is judged after a warm-up: ten minutes, or the first half of a short run.
    const qint64 warm = start + qMin<qint64>(600, (end - start) / 2);
    Sample base = samples.first();
    for (const Sample &s : samples) {
        if (s.time <= warm)
            base = s;
    }

    // Logs.
    const QByteArray events = readFile(parser.value(data) + QLatin1Char('/') + EventLogModel::FileName);
    const QByteArray parameters = readFile(parser.value(data) + QLatin1Char('/') + ParameterLogModel::FileName);
    const int eventSize = EventLogRecord::RecordSize;
    const int rowSize = ParameterLogRecord::RecordSize;
    qint64 eventsAfterWarm = 0;
    qint64 rowsAfterWarm = 0;
    for (int i = 0; i + eventSize <= events.size(); i += eventSize)
        eventsAfterWarm += qFromLittleEndian<quint32>(events.constData() + i) > warm;
    QMap<int, QVector<qint64>> rowTimes;
    for (int i = 0; i + rowSize <= parameters.size(); i += rowSize) {
        const qint64 time = qFromLittleEndian<quint32>(parameters.constData() + i);
        rowTimes[quint8(parameters.at(i + 4))].append(time);
        rowsAfterWarm += time > warm;
    }
    // What the logs themselves may add to memory: each event as the model holds it. Parameter rows stay in
    // their file, and the headless monitor holds no records at all.
    const double logMb = parser.isSet(headlessOption) ? 0.0 : eventsAfterWarm * 32 / 1048576.0;
    const double growthMb = samples.last().rssMb - base.rssMb - logMb;
    const double allowedMb = qMax(2.0, 2.0 * double(end - warm) / 3600);
    const double cpuSeconds = double(samples.last().cpuTicks - samples.first().cpuTicks) / sysconf(_SC_CLK_TCK);
    out << QStringLiteral("duration %1 min, %2 samples\n").arg((end - start) / 60.0, 0, 'f', 1).arg(samples.size());
    out << QStringLiteral("memory: %1 MB at start, %2 MB after warm-up, %3 MB at end; growth beyond the logs %4 MB "
                          "(allowed %5 MB, %6 MB/h) while %7 rows and %8 events were logged\n")
               .arg(samples.first().rssMb, 0, 'f', 1)
               .arg(base.rssMb, 0, 'f', 1)
               .arg(samples.last().rssMb, 0, 'f', 1)
               .arg(growthMb, 0, 'f', 2)
               .arg(allowedMb, 0, 'f', 1)
               .arg(hours > 0 ? growthMb / (double(end - warm) / 3600) : 0, 0, 'f', 2)
               .arg(rowsAfterWarm)
               .arg(eventsAfterWarm);
    out << QStringLiteral("cpu: %1 s in %2 min (%3 % of one core); open files %4 -> %5; threads %6 -> %7 "
                          "(after warm-up -> end)\n")
               .arg(cpuSeconds, 0, 'f', 1)
               .arg((end - start) / 60.0, 0, 'f', 1)
               .arg(100 * cpuSeconds / qMax<qint64>(1, end - start), 0, 'f', 2)
               .arg(base.fds)
               .arg(samples.last().fds)
               .arg(base.threads)
               .arg(samples.last().threads);
    if (growthMb > allowedMb)
        failures << QStringLiteral("memory grew by %1 MB beyond the logs").arg(growthMb, 0, 'f', 2);
    // Counted from the warm-up on: the port, its worker and Qt's own open what they need in the first seconds.
    if (samples.last().fds > base.fds + 2)
        failures << QStringLiteral("open files grew from %1 to %2").arg(base.fds).arg(samples.last().fds);
    if (samples.last().threads > base.threads + 2)
        failures << QStringLiteral("threads grew from %1 to %2").arg(base.threads).arg(samples.last().threads);

    // Port yanks and silences: times when a unit could not answer.
    QVector<Window> yanks;
    for (const QByteArray &line : lines(parser.value(yanksOption))) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 2)
            yanks.append({f[0].toLongLong() - 5, f[1].toLongLong() + 20});
    }
    QVector<Transition> transitions;
    QMap<int, QVector<Window>> silences;
    static const QRegularExpression mains(QStringLiteral("^-- unit (\\d+) mains (failed|restored) at (\\d+)"));
    static const QRegularExpression silent(QStringLiteral("^-- unit (\\d+) (silent|babbles).* at (\\d+)"));
    for (const QString &log : parser.values(simulatorOption)) {
        for (const QByteArray &line : lines(log)) {
            const QString text = QString::fromLatin1(line);
            const auto m = mains.match(text);
            if (m.hasMatch())
                transitions.append({m.captured(1).toInt(), m.captured(2) == QLatin1String("failed"),
                                    m.captured(3).toLongLong()});
            // A unit that did not answer may miss a row around that time.
            const auto s = silent.match(text);
            if (s.hasMatch()) {
                const qint64 time = s.captured(3).toLongLong();
                silences[s.captured(1).toInt()].append({time - 5, time + 10});
            }
        }
    }

    // Every change of the mains the bus showed is in the event log, for its unit, with its direction.
    const int mainsEvent = LogUtils::upsAlarmEvent(quint64(1) << 38);
    int expected = 0;
    int found = 0;
    for (const Transition &t : transitions) {
        if (t.time > end - 60 || within(yanks, t.time - 5, t.time + 45))
            continue;
        ++expected;
        bool logged = false;
        for (int i = 0; i + eventSize <= events.size() && !logged; i += eventSize) {
            const qint64 time = qFromLittleEndian<quint32>(events.constData() + i);
            logged = quint8(events.at(i + 4)) == t.unit && quint8(events.at(i + 5)) == mainsEvent &&
                     quint8(events.at(i + 6)) == (t.failed ? EventStatus::Occur : EventStatus::Recover) &&
                     time >= t.time - 3 && time <= t.time + 45;
        }
        if (logged)
            ++found;
        else
            failures << QStringLiteral("unit %1: mains %2 at %3 not in the event log")
                            .arg(t.unit)
                            .arg(t.failed ? QStringLiteral("failure") : QStringLiteral("return"))
                            .arg(t.time);
    }
    out << QStringLiteral("events: %1 logged; mains changes %2 of %3 found (of %4 shown by the bus)\n")
               .arg(events.size() / eventSize)
               .arg(found)
               .arg(expected)
               .arg(transitions.size());
    if (transitions.isEmpty())
        failures << QStringLiteral("the simulator reported no mains changes");

    // A parameter row for every unit in every period while it could answer, and every unit answering lately.
    const qint64 allowedGap = period + 30;
    for (int unit = 1; unit <= units; ++unit) {
        const QVector<qint64> times = rowTimes.value(unit);
        qint64 longest = 0;
        for (int i = 1; i < times.size(); ++i) {
            const qint64 gap = times[i] - times[i - 1];
            if (gap > allowedGap && !within(yanks, times[i - 1], times[i]) &&
                !within(silences.value(unit), times[i - 1], times[i]))
                failures << QStringLiteral("unit %1: no parameter row for %2 s from %3").arg(unit).arg(gap).arg(times[i - 1]);
            longest = qMax(longest, gap);
        }
        out << QStringLiteral("unit %1: %2 parameter rows, longest gap %3 s, last %4 s before the end\n")
                   .arg(unit)
                   .arg(times.size())
                   .arg(longest)
                   .arg(times.isEmpty() ? -1 : end - times.last());
        if (times.isEmpty() || end - times.last() > qMax<qint64>(60, period + 30))
            failures << QStringLiteral("unit %1 has not answered in the last minute").arg(unit);
    }

    for (const QString &failure : failures)
        out << "  " << failure << '\n';
    out << (failures.isEmpty() ? "PASS\n" : "FAIL\n");
    return failures.isEmpty() ? 0 : 1;
}
