// The GUI thread's longest stall while years of logs are worked on: a timer fires every 10 ms and records how
// late it came while the parameter log loads, each filter is applied and a million rows are exported to
// SpreadsheetML and to CSV. Target: no stall over 100 ms.
// Usage: bench_gui_stall [PARAMETER_ROWS] [EXPORT_ROWS]   (defaults 5 260 000 and 1 000 000)

#include "GeneratedLogs.h"

#include "records/AddressFilterProxyModel.h"
#include "records/CsvExport.h"
#include "records/DateFilterProxyModel.h"
#include "records/ParameterLogModel.h"
#include "records/XmlExportManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

// Runs the work from the event loop while a 10 ms timer watches it; returns the worst lateness in ms and the
// work's own duration.
QPair<double, double> watch(const std::function<void()> &work)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QElapsedTimer clock;
    double worst = 0;
    qint64 last = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e6 - 10.0);
        last = now;
    });
    double duration = 0;
    clock.start();
    ticker.start();
    QTimer::singleShot(20, [&] {
        QElapsedTimer own;
        own.start();
        work();
        duration = own.nsecsElapsed() / 1e9;
        // A few more ticks after the work, so that a stall at its end is seen too.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    loop.exec();
    return {std::max(0.0, worst), duration};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int parameterRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5260000;
    const int exportRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("ParameterLog.bin"));
    const QString exportPath = dir.filePath(QStringLiteral("Export.bin"));
    GeneratedLogs::writeParameterLog(logPath, parameterRows);
    GeneratedLogs::writeParameterLog(exportPath, exportRows);

    const auto report = [&out](const QString &what, const QPair<double, double> &figures) {
        out << what << ": longest stall " << QString::number(figures.first, 'f', 0) << " ms (target <= 100), took "
            << QString::number(figures.second, 'f', 2) << " s\n";
        out.flush();
    };

    ParameterLogModel log(logPath);
    report(QStringLiteral("load %1 parameter rows").arg(parameterRows), watch([&log] { log.load(); }));
    AddressFilterProxyModel byAddress;
    DateFilterProxyModel byDate(0);
    report(QStringLiteral("build the filter chain"), watch([&] {
               byAddress.setSourceModel(&log);
               byDate.setSourceModel(&byAddress);
               byDate.rowCount();
           }));
    const QDate today = QDate::currentDate();
    report(QStringLiteral("date filter, last 30 days"), watch([&] {
               byDate.setDateFilter(today.addDays(-30), today, true);
               byDate.rowCount();
           }));
    report(QStringLiteral("date filter off"), watch([&] {
               byDate.resetDateFilter();
               byDate.rowCount();
           }));
    report(QStringLiteral("address filter, unit 3"), watch([&] {
               byAddress.setAddress(3);
               byDate.rowCount();
           }));

    ParameterLogModel toExport(exportPath);
    toExport.load();
    const QString xml = dir.filePath(QStringLiteral("export.xml"));
    report(QStringLiteral("export %1 rows to SpreadsheetML").arg(exportRows),
           watch([&] { XmlExportManager::exportParameterLog(xml, &toExport); }));
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    report(QStringLiteral("export %1 rows to CSV").arg(exportRows),
           watch([&] { CsvExport::exportParameterLog(csv, &toExport); }));
    return 0;
}
