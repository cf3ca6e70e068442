// Years of logs: opening time and memory of the parameter log, load time of the event log, filter times over
// millions of rows and the spreadsheet export of 100 000 rows. Generates its files in a temporary folder.
// Usage: bench_log_scale [PARAMETER_ROWS] [EVENT_ROWS]   (defaults 5 260 000 and 1 000 000)

#include "GeneratedLogs.h"

#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogFile.h"
#include "records/LogFilterProxyModel.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecord.h"
#include "records/XmlExportManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

namespace {

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Applies the filter in its worker and waits for the rows.
void apply(LogFilterProxyModel &proxy, const LogFilter &filter)
{
    QEventLoop loop;
    QObject::connect(&proxy, &LogFilterProxyModel::filteringFinished, &loop, &QEventLoop::quit);
    proxy.setFilter(filter);
    if (proxy.isFiltering())
        loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int parameterRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5260000;
    const int eventRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString parameterPath = dir.filePath(QStringLiteral("ParameterLog.bin"));
    const QString eventPath = dir.filePath(QStringLiteral("EventLog.bin"));
    const QString smallPath = dir.filePath(QStringLiteral("Small.bin"));
    GeneratedLogs::writeParameterLog(parameterPath, parameterRows);
    GeneratedLogs::writeEventLog(eventPath, eventRows);
    GeneratedLogs::writeParameterLog(smallPath, 100000);
    const qint64 fileSize = QFile(parameterPath).size();
    out << "parameter log: " << parameterRows << " rows, " << fileSize / 1e6 << " MB\n";

    const qint64 before = GeneratedLogs::residentAnonymous();
    QElapsedTimer timer;
    timer.start();
    ParameterLogModel parameters(parameterPath);
    GeneratedLogs::load(parameters);
    const double loadTime = seconds(timer);
    out << "  open: " << QString::number(loadTime * 1000, 'f', 1) << " ms (target: the same for any size), "
        << parameters.rowCount() << " rows\n";
    out << "  memory beyond file-backed pages grown by "
        << QString::number((GeneratedLogs::residentAnonymous() - before) / 1e6, 'f', 1)
        << " MB (target: not growing with the log)\n";

    LogFilterProxyModel proxy;
    proxy.setSourceModel(&parameters);
    const QDate last = QDate::currentDate();
    LogFilter dated;
    dated.setDates(last.addDays(-30), last, true);
    timer.restart();
    apply(proxy, dated);
    out << "  date filter (last 30 days): " << QString::number(seconds(timer), 'f', 3)
        << " s (target <= 3 s over 50 M rows), " << proxy.matchingCount() << " rows\n";
    LogFilter addressed;
    addressed.setAddress(3);
    timer.restart();
    apply(proxy, addressed);
    out << "  address filter (3): " << QString::number(seconds(timer), 'f', 3)
        << " s (target <= 3 s over 50 M rows), " << proxy.matchingCount() << " rows, the newest "
        << proxy.rowCount() << " shown\n";
    out << "  resident memory: " << GeneratedLogs::residentAnonymous() / 1e6 << " MB beyond file-backed pages, "
        << GeneratedLogs::residentFileBacked() / 1e6 << " MB file-backed\n";

    timer.restart();
    EventLogModel events(eventPath);
    GeneratedLogs::load(events);
    out << "event log: " << eventRows << " rows, load " << QString::number(seconds(timer), 'f', 3)
        << " s (target <= 0.3 s)\n";

    ParameterLogModel small(smallPath);
    GeneratedLogs::load(small);
    timer.restart();
    XmlExportManager::exportParameterLog(dir.filePath(QStringLiteral("export.xml")), &small);
    out << "export of " << small.rowCount() << " parameter rows: " << QString::number(seconds(timer), 'f', 3)
        << " s (target <= 2 s), " << QFile(dir.filePath(QStringLiteral("export.xml"))).size() / 1e6 << " MB\n";

    // Appends as the program makes them: checked, flushed, synced at most once a second; against a sync each.
    const QByteArray record(ParameterLogRecord::RecordSize, '\x01');
    LogFile appended(dir.filePath(QStringLiteral("Appended.bin")), ParameterLogRecord::RecordSize);
    timer.restart();
    const int appends = 2000;
    for (int i = 0; i < appends; ++i)
        appended.append(record);
    const double perAppend = seconds(timer) * 1e6 / appends;
    const QString syncedPath = dir.filePath(QStringLiteral("Synced.bin"));
    timer.restart();
    for (int i = 0; i < 200; ++i) {
        QFile file(syncedPath);
        file.open(QIODevice::Append);
        file.write(record);
        file.flush();
        fdatasync(file.handle());
    }
    const double perSync = seconds(timer) * 1e6 / 200;
    out << "log append: " << QString::number(perAppend, 'f', 1) << " us each (synced at most once a second); "
        << QString::number(perSync, 'f', 1) << " us with a sync each\n";
    return 0;
}
