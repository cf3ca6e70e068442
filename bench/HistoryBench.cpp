// The history of a year: envelopes of a measurement of eight units logging every 48 s (5.26 million rows) for the
// whole year, a month, a day and a zoom step; then the History page over those logs and a million events as the
// operator uses it: the first picture of the whole log, zoom steps, the GUI thread's longest stall meanwhile and
// the memory it takes. Generates its files in a temporary folder.
// Targets: first picture of the whole log <= 300 ms, a zoom step <= 50 ms, no stall over 100 ms, <= 32 MB more.
// Usage: bench_history [PARAMETER_ROWS] [EVENT_ROWS]   (defaults 5 260 000 and 1 000 000)

#include "GeneratedLogs.h"
#include "StallWatch.h"

#include "history/HistoryEnvelope.h"
#include "history/HistoryEvents.h"
#include "history/HistoryRange.h"
#include "records/EventLogRecords.h"
#include "records/LogFileReader.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"
#include "records/ParameterLogModel.h"
#include "records/EventLogModel.h"
#include "records/CoreManager.h"
#include "devices/DeviceModel.h"
#include "history/HistoryPlot.h"
#include "pages/WdgHistory.h"
#include "startup/CoreObjects.h"

#include "widgets/FixedSizeFitter.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

constexpr int Units = 8;
constexpr int Period = 48;
constexpr int Columns = 1600;

double milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program: fixed sizes fitted to their texts whenever a layout asks again.
    FixedSizeFitter fitter;
    app.installEventFilter(&fitter);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5260000;
    const int events = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParameterLog.bin"));
    GeneratedLogs::writeParameterLog(path, rows, Units, Period);
    const std::shared_ptr<const LogFileReader> reader = LogFileReader::Open(path, ParameterLogRecord::RecordSize);
    const ParameterLogRecords log(reader, int(reader->recordCount()));
    out << "parameter log: " << log.count() << " rows of " << Units << " units every " << Period << " s, "
        << QFile(path).size() / 1e6 << " MB\n";

    const qint64 last = log.time(log.count() - 1) + 1;
    const qint64 first = log.time(0);
    const qint64 before = GeneratedLogs::residentAnonymous();
    HistoryEnvelope::Request request;
    request.columns = Columns;
    request.valueColumn = 2;
    request.gap = 5 * Period;
    for (int address = 1; address <= Units; ++address)
        request.addresses << address;
    const struct
    {
        const char *name;
        qint64 from;
    } ranges[] = {{"whole log", first}, {"last 30 days", last - 30 * 86400}, {"last day", last - 86400},
                  {"last hour", last - 3600}};
    for (const auto &range : ranges) {
        request.from = range.from;
        request.to = last;
        HistoryEnvelope::Units units;
        // The first pass reads the file from the disk cache as a worker would after the range is chosen.
        QElapsedTimer timer;
        timer.start();
        HistoryEnvelope::Compute(log, request, &units);
        const double took = milliseconds(timer);
        int points = 0;
        for (const auto &columns : units) {
            for (const auto &column : columns)
                points += column.rows > 0;
        }
        out << QStringLiteral("envelope of %1, %2 columns x %3 units: %4 ms, %5 points\n")
                   .arg(QLatin1String(range.name))
                   .arg(Columns)
                   .arg(Units)
                   .arg(took, 0, 'f', 1)
                   .arg(points);
    }
    // A zoom step of the mouse wheel on a month: the range shrinks by a sixth about its middle.
    request.from = last - 30 * 86400 + 30 * 86400 / 12;
    request.to = last - 30 * 86400 / 12;
    HistoryEnvelope::Units units;
    QElapsedTimer timer;
    timer.start();
    HistoryEnvelope::Compute(log, request, &units);
    out << QStringLiteral("zoom step within a month: %1 ms\n").arg(milliseconds(timer), 0, 'f', 1);
    out << QStringLiteral("memory of the pass: %1 MB more than the file's pages\n")
               .arg((GeneratedLogs::residentAnonymous() - before) / 1e6, 0, 'f', 1);
    out.flush();

    // The page, over the same log in a data folder of its own with eight units listed.
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    config.open(QIODevice::WriteOnly);
    config.write("[Devices]\nDeviceVector=1, U1, 2, U2, 3, U3, 4, U4, 5, U5, 6, U6, 7, U7, 8, U8\n");
    config.close();
    GeneratedLogs::writeEventLog(dir.filePath(QStringLiteral("EventLog.bin")), events);
    CoreObjects objects(dir.path());
    GeneratedLogs::load(*objects.coreManager->parameterLogModel());
    GeneratedLogs::load(*objects.coreManager->eventLogModel());
    const qint64 pageBefore = GeneratedLogs::residentAnonymous();
    WdgHistory page(objects.slotManager, objects.deviceModel, objects.timeManager, objects.coreManager);
    page.resize(1600, 900);
    page.show();
    auto *unitList = page.findChild<QListWidget *>(QStringLiteral("lwUnits"));
    auto *range = page.findChild<QComboBox *>(QStringLiteral("cbRange"));
    const auto shown = [&page](const std::function<void()> &start) {
        return [&page, start](QObject *scope, const std::function<void()> &done) {
            QObject::connect(&page, &WdgHistory::pictureShown, scope, done);
            start();
        };
    };
    // Every unit, then the whole log, each waited for.
    watchStalls(shown([&] {
        for (int row = 0; row < unitList->count(); ++row)
            unitList->item(row)->setCheckState(Qt::Checked);
        page.showRange(last - 3600, last);
    }));
    const auto report = [&out](const QString &what, const QPair<double, double> &figures, const char *target) {
        out << QStringLiteral("%1: shown after %2 ms (target <= %3), longest stall %4 ms (target <= 100)\n")
                   .arg(what)
                   .arg(figures.second * 1000, 0, 'f', 0)
                   .arg(QLatin1String(target))
                   .arg(figures.first, 0, 'f', 0);
        out.flush();
    };
    report(QStringLiteral("whole log of eight units, %1 events").arg(events), watchStalls(shown([&] {
               range->setCurrentIndex(range->findData(int(HistoryRange::Preset::All)));
           })), "300");
    // Zoom steps of the wheel about the middle of the last month: each a sixth narrower.
    qint64 from = last - 30 * 86400;
    qint64 to = last;
    for (int step = 0; step < 3; ++step) {
        const qint64 cut = (to - from) / 12;
        from += cut;
        to -= cut;
        report(QStringLiteral("zoom step %1 (%2 days)").arg(step + 1).arg((to - from) / 86400.0, 0, 'f', 1),
               watchStalls(shown([&] { page.showRange(from, to); })), "50");
    }
    out << QStringLiteral("memory of the page: %1 MB more (target <= 32)\n")
               .arg((GeneratedLogs::residentAnonymous() - pageBefore) / 1e6, 0, 'f', 1);
    return 0;
}
