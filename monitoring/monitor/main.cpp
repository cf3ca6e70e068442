#include "devices/DeviceModel.h"
#include "monitor/MonitorCommandLine.h"
#include "monitor/MonitorService.h"
#include "monitor/SignalWatcher.h"
#include "startup/CoreObjects.h"
#include "startup/PasswordPrompt.h"
#include "startup/Translations.h"
#include "util/AppInfo.h"
#include "util/IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Under systemd every line on standard error gets its priority, as sd-daemon(3) reads it.
bool g_journal = false;

void journalMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const int priority = type == QtFatalMsg ? 2 : type == QtCriticalMsg ? 3 : type == QtWarningMsg ? 4
                         : type == QtInfoMsg                              ? 6
                                                                          : 7;
    QTextStream(stderr) << '<' << priority << '>' << QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))
                        << Qt::endl;
}

QString errorPrefix()
{
    return g_journal ? QStringLiteral("<3>vantrel-monitor: ") : QStringLiteral("vantrel-monitor: ");
}

} // namespace

int main(int argc, char *argv[])
{
    g_journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    if (g_journal)
        qInstallMessageHandler(journalMessage);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-monitor"));
    QCoreApplication::setApplicationVersion(AppInfo::Version());
    // The same words as the desktop program, on standard error and to the notify command.
    Translations::Install(app, QLocale::system().name());
    QTextStream err(stderr);

    MonitorCommandLine options;
    const MonitorCommandLine::Outcome outcome = options.parse(QCoreApplication::arguments());
    switch (outcome) {
    case MonitorCommandLine::Outcome::Help:
        QTextStream(stdout) << options.helpText();
        return 0;
    case MonitorCommandLine::Outcome::Version:
        QTextStream(stdout) << "vantrel-monitor " << AppInfo::Version() << '\n';
        return 0;
    case MonitorCommandLine::Outcome::Error:
        err << errorPrefix() << options.errorText() << '\n';
        return 2;
    case MonitorCommandLine::Outcome::SetNutPassword:
        if (!QDir().mkpath(QFileInfo(options.configFile()).absolutePath())) {
            err << errorPrefix() << QCoreApplication::translate("main", "The data folder %1 cannot be made.")
                                               .arg(QFileInfo(options.configFile()).absolutePath())
                << '\n';
            return 2;
        }
        return PasswordPrompt::StoreNutPassword(options.configFile(), options.nutPasswordUser());
    case MonitorCommandLine::Outcome::Run:
    case MonitorCommandLine::Outcome::EditOnly:
        break;
    }

    if (!QDir().mkpath(options.dataDir())) {
        err << errorPrefix() << QCoreApplication::translate("main", "The data folder %1 cannot be made.")
                                           .arg(options.dataDir())
            << '\n';
        return 2;
    }
    // A settings file that is not one stops the service before anything could write over it: the site's and every
    // bus's, each bus in a folder of its name (its list, its timing and its logs, as one bus has them).
    const QString configFile = options.configFile().isEmpty()
                                   ? QDir(options.dataDir()).filePath(QStringLiteral("config.ini"))
                                   : options.configFile();
    const auto readable = [&err](const QString &file) {
        QString unreadable;
        if (IniSettings::CanRead(file, &unreadable))
            return true;
        err << errorPrefix()
            << QCoreApplication::translate("main", "The settings file %1 cannot be read: %2; it is left as it is.")
                   .arg(file, unreadable)
            << '\n';
        return false;
    };
    if (!readable(configFile))
        return 2;
    const auto busFolder = [&options](const SiteBuses::Bus &bus) { return QDir(options.dataDir()).filePath(bus.name); };
    for (const SiteBuses::Bus &bus : options.buses()) {
        if (!QDir().mkpath(busFolder(bus))) {
            err << errorPrefix()
                << QCoreApplication::translate("main", "The data folder %1 cannot be made.").arg(busFolder(bus)) << '\n';
            return 2;
        }
        if (!readable(QDir(busFolder(bus)).filePath(QStringLiteral("config.ini"))))
            return 2;
    }
    // Ended in order on SIGTERM and SIGINT from the start, so that no record is cut.
    SignalWatcher signalWatcher;
    // Made before the site's objects and so deleted after them: the site's servers serve the buses' units.
    std::vector<std::unique_ptr<CoreObjects>> buses;
    CoreObjects objects(options.dataDir(), options.configFile());
    if (objects.notifyCommandRefused()) {
        err << errorPrefix() << objects.startProblems().last() << '\n';
        return 2;
    }
    QVector<CoreObjects *> busObjects;
    for (const SiteBuses::Bus &bus : options.buses()) {
        const QString folder = busFolder(bus);
        buses.push_back(std::make_unique<CoreObjects>(folder));
        buses.back()->setBusName(bus.name);
        if (buses.back()->notifyCommandRefused()) {
            err << errorPrefix() << buses.back()->startProblems().last() << '\n';
            return 2;
        }
        busObjects << buses.back().get();
    }
    if (!busObjects.isEmpty())
        objects.serveBuses(busObjects);
    MonitorService service(&objects, busObjects, options);
    if (!service.addDevices())
        return 2;
    if (outcome == MonitorCommandLine::Outcome::EditOnly)
        return 0;

    int status = 0;
    QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &app, [&app](int signalNumber) {
        Q_UNUSED(signalNumber)
        app.quit();
    });
    QObject::connect(&service, &MonitorService::finished, &app, [&](int code) {
        status = code;
        app.quit();
    });
    // Clients that count on the server would take its absence for a lost UPS. Started before the port is opened,
    // so that a server that cannot start ends the program before any exchange is under way.
    if (!service.startNutServer() || !service.startMetricsServer() || !service.startModbusServers()
        || !service.startSnmpSubagent())
        return objects.nutTlsRefused() ? 2 : 1;
    service.start();
    app.exec();
    service.stop();
    // Told, and said by the exit status: records the disk did not take by now.
    QStringList unwritten;
    for (const auto &bus : buses) {
        const QString left = bus->finish();
        if (!left.isEmpty())
            unwritten << QCoreApplication::translate("main", "Bus %1: %2").arg(bus->busName(), left);
    }
    unwritten << objects.finish();
    unwritten.removeAll(QString());
    for (const QString &left : unwritten)
        err << errorPrefix() << left << '\n';
    err.flush();
    if (!unwritten.isEmpty() && status == 0)
        status = 1;
    return status;
}
