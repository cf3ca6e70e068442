#include "devices/DeviceModel.h"
#include "monitor/MonitorCommandLine.h"
#include "monitor/MonitorService.h"
#include "monitor/SignalWatcher.h"
#include "startup/CoreObjects.h"
#include "startup/PasswordPrompt.h"
#include "startup/Translations.h"
#include "util/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

int main(int argc, char *argv[])
{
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
        err << "vantrel-monitor: " << options.errorText() << '\n';
        return 2;
    case MonitorCommandLine::Outcome::SetNutPassword:
        if (!QDir().mkpath(QFileInfo(options.configFile()).absolutePath())) {
            err << "vantrel-monitor: " << QCoreApplication::translate("main", "The data folder %1 cannot be made.")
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
        err << "vantrel-monitor: " << QCoreApplication::translate("main", "The data folder %1 cannot be made.")
                                           .arg(options.dataDir())
            << '\n';
        return 2;
    }
    // Ended in order on SIGTERM and SIGINT from the start, so that no record is cut.
    SignalWatcher signalWatcher;
    CoreObjects objects(options.dataDir(), options.configFile());
    if (objects.notifyCommandRefused()) {
        err << "vantrel-monitor: " << objects.startProblems().last() << '\n';
        return 2;
    }
    MonitorService service(&objects, options);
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
    if (!service.startNutServer() || !service.startMetricsServer() || !service.startSnmpSubagent())
        return objects.nutTlsRefused() ? 2 : 1;
    service.start();
    app.exec();
    service.stop();
    return status;
}
