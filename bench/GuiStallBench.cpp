// The GUI thread's longest stall while years of logs are worked on as the log pages do it: a table shows the
// parameter log through its filter, and a timer fires every 10 ms and records how late it came while the log
// opens, each filter is applied and a million rows are exported to SpreadsheetML and to CSV. Also how soon the
// newest rows are on screen, and the memory with the log open.
// Targets: newest rows shown <= 200 ms after the log is opened; no stall over 50 ms; memory beyond file-backed
// pages <= 150 MB; date filter <= 3 s over 50 M rows; 5.26 M rows exported in <= 30 s to SpreadsheetML and
// <= 10 s to CSV; 50 M events open in <= 3 s.
// Usage: bench_gui_stall [PARAMETER_ROWS] [EXPORT_ROWS] [EVENTS]   (defaults 5 260 000, 1 000 000 and 50 000 000)

#include "GeneratedLogs.h"
#include "StallWatch.h"

#include "records/CsvExport.h"
#include "records/EventLogModel.h"
#include "records/LogExport.h"
#include "records/LogFilterProxyModel.h"
#include "records/ParameterLogModel.h"
#include "records/XmlExportManager.h"

#include "widgets/FixedSizeFitter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As in the program: fixed sizes fitted to their texts whenever a layout asks again.
    FixedSizeFitter fitter;
    app.installEventFilter(&fitter);
    QTextStream out(stdout);
    const int parameterRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5260000;
    const int exportRows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    const int eventRows = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 50000000;
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("ParameterLog.bin"));
    const QString exportPath = dir.filePath(QStringLiteral("Export.bin"));
    GeneratedLogs::writeParameterLog(logPath, parameterRows);
    GeneratedLogs::writeParameterLog(exportPath, exportRows);

    const auto report = [&out](const QString &what, const QPair<double, double> &figures) {
        out << what << ": longest stall " << QString::number(figures.first, 'f', 0) << " ms (target <= 50), took "
            << QString::number(figures.second, 'f', 2) << " s\n";
        out.flush();
    };

    ParameterLogModel log(logPath);
    LogFilterProxyModel filter;
    filter.setSourceModel(&log);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(22);
    view.setModel(&filter);
    view.resize(1200, 500);
    view.show();

    const qint64 anonymousBefore = GeneratedLogs::residentAnonymous();
    double shownAfter = 0;
    report(QStringLiteral("open %1 parameter rows").arg(parameterRows), watchStalls([&](QObject *scope, const std::function<void()> &done) {
               auto *clock = new QElapsedTimer;
               clock->start();
               QObject::connect(&log, &LogTableModel::loaded, scope, [&, clock, done] {
                   // On screen: the newest row's cells painted.
                   view.viewport()->repaint();
                   if (view.model()->index(0, 0).data().isValid())
                       shownAfter = clock->nsecsElapsed() / 1e6;
                   delete clock;
                   done();
               });
               log.load();
           }));
    out << "  newest rows shown " << QString::number(shownAfter, 'f', 1) << " ms after the log was opened (target <= 200); "
        << filter.rowCount() << " of " << filter.matchingCount() << " rows in the table\n";
    out << "  resident memory with the log open: " << QString::number(GeneratedLogs::residentAnonymous() / 1e6, 'f', 1)
        << " MB beyond file-backed pages (target <= 150; "
        << QString::number((GeneratedLogs::residentAnonymous() - anonymousBefore) / 1e6, 'f', 1) << " MB for the log), "
        << QString::number(GeneratedLogs::residentFileBacked() / 1e6, 'f', 1) << " MB file-backed\n";
    const auto applied = [&](const LogFilter &next) {
        return [&filter, next](QObject *scope, const std::function<void()> &done) {
            QObject::connect(&filter, &LogFilterProxyModel::filteringFinished, scope, done);
            filter.setFilter(next);
            if (!filter.isFiltering())
                done();
        };
    };
    const QDate today = QDate::currentDate();
    LogFilter dated;
    dated.setDates(today.addDays(-30), today, true);
    report(QStringLiteral("date filter, last 30 days (target <= 3 s over 50 M rows)"), watchStalls(applied(dated)));
    report(QStringLiteral("date filter off"), watchStalls(applied(LogFilter())));
    LogFilter addressed;
    addressed.setAddress(3);
    report(QStringLiteral("address filter, unit 3"), watchStalls(applied(addressed)));
    report(QStringLiteral("filter off"), watchStalls(applied(LogFilter())));

    {
        // Decades of events of a full site, in a table as the event page shows them.
        const QString eventPath = dir.filePath(QStringLiteral("EventLog.bin"));
        GeneratedLogs::writeEventLog(eventPath, eventRows);
        EventLogModel events(eventPath);
        LogFilterProxyModel shown;
        shown.setSourceModel(&events);
        QTableView table;
        table.setModel(&shown);
        table.resize(1200, 500);
        table.show();
        const QPair<double, double> figures = watchStalls([&](QObject *scope, const std::function<void()> &done) {
            QObject::connect(&events, &LogTableModel::loaded, scope, [&table, done] {
                table.viewport()->repaint();
                done();
            });
            events.load();
        });
        report(QStringLiteral("open %1 events").arg(eventRows), figures);
        out << "  " << events.rowCount() << " events open in " << QString::number(figures.second, 'f', 2)
            << " s (target <= 3)\n";
        QFile::remove(eventPath);
    }

    ParameterLogModel toExport(exportPath);
    LogFilterProxyModel all;
    all.setSourceModel(&toExport);
    GeneratedLogs::load(toExport);
    const auto exported = [&](const QString &name, const LogExport::Writer &writer) {
        return [&, name, writer](QObject *scope, const std::function<void()> &done) {
            auto *job = new LogExport(dir.filePath(name), all.frozenRows(), writer, &app);
            QObject::connect(job, &LogExport::finished, scope, [job, done, &out](const QString &error) {
                if (!error.isEmpty())
                    out << "  failed: " << error << "\n";
                job->deleteLater();
                done();
            });
            job->start();
        };
    };
    const struct
    {
        QString format;
        QString file;
        int target;
        LogExport::Writer writer;
    } exports[] = {
        {QStringLiteral("SpreadsheetML"), QStringLiteral("export.xml"), 30,
         [](const QString &name, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
             return XmlExportManager::exportParameterLog(name, model, error, progress);
         }},
        {QStringLiteral("CSV"), QStringLiteral("export.csv"), 10,
         [](const QString &name, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
             return CsvExport::exportParameterLog(name, model, error, progress);
         }},
    };
    for (const auto &format : exports) {
        const QPair<double, double> figures = watchStalls(exported(format.file, format.writer));
        report(QStringLiteral("export %1 rows to %2").arg(exportRows).arg(format.format), figures);
        out << "  5.26 M rows would take " << QString::number(figures.second * 5260000 / exportRows, 'f', 1)
            << " s (target <= " << format.target << ")\n";
    }

    // The desktop program itself, with this log in its data folder: what it holds once the page has opened it.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Vantrel");
    if (QFile::exists(program)) {
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        QDir().mkpath(data);
        QFile::rename(logPath, data + QLatin1Char('/') + ParameterLogModel::FileName);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {QStringLiteral("--data-dir"), data});
        if (process.waitForStarted()) {
            // Settled: the most it held over a few seconds once every page is built.
            QThread::sleep(5);
            qint64 anonymous = 0;
            qint64 fileBacked = 0;
            for (int i = 0; i < 6; ++i) {
                anonymous = qMax(anonymous, GeneratedLogs::residentAnonymous(process.processId()));
                fileBacked = qMax(fileBacked, GeneratedLogs::residentFileBacked(process.processId()));
                QThread::msleep(500);
            }
            out << "the desktop program with these " << parameterRows << " rows: "
                << QString::number(anonymous / 1e6, 'f', 1) << " MB beyond file-backed pages (target <= 150), "
                << QString::number(fileBacked / 1e6, 'f', 1) << " MB file-backed\n";
            process.terminate();
            process.waitForFinished(10000);
        } else {
            out << "the desktop program did not start: " << process.errorString() << "\n";
        }
    }
    return 0;
}
