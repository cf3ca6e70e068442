#include "nut/NutServer.h"
#include "shell/ApplicationObjects.h"
#include "bus/BusSession.h"
#include "shell/CommandLine.h"
#include "shell/MwDesktop.h"
#include "startup/Translations.h"
#include "shell/WdgConnection.h"
#include "messages/MessageHandler.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>

namespace {

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    CommandLine commandLine(argumentList(argc, argv));
    if (commandLine.traceModbus())
        QLoggingCategory::setFilterRules(QStringLiteral("qt.modbus* = true"));
    if (commandLine.isConsoleCommand()) {
        QCoreApplication app(argc, argv);
        return commandLine.runConsoleCommand();
    }

    QApplication app(argc, argv);
    Translations::Install(app, QLocale::system().name());

    // Without the data folder neither the settings nor the logs could ever be written.
    QDir().mkpath(commandLine.dataLocation());
    ApplicationObjects objects(commandLine.dataLocation());
    BusTiming timing = objects.busSession->timing();
    commandLine.applyTiming(&timing);
    objects.busSession->setTiming(timing);
    if (!commandLine.port().isEmpty())
        objects.wdgConnection->setPort(commandLine.port());
    objects.applyStyleSheet();

    if (commandLine.startInTray()) {
        objects.mainWindow->setKeepMonitoring(true);
        // Without a tray the window would be out of reach: it starts minimized instead.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            objects.mainWindow->showMinimized();
    } else {
        objects.mainWindow->show();
    }
    for (const QString &problem : objects.startNutServer(commandLine.nutListen())
                                      + objects.startMetricsServer(commandLine.metricsListen())
                                      + objects.startSnmpSubagent(QString())) {
        objects.messageHandler->addMessage(problem, true);
        QTextStream(stderr) << problem << Qt::endl;
    }
    // What clients made the units do is also told where a service's output goes.
    QObject::connect(objects.nutServer, &NutServer::commandReported, &app,
                     [](const QString &report, bool) { QTextStream(stderr) << report << Qt::endl; });
    objects.startBatteryTests();
    if (commandLine.connectAtStart())
        QTimer::singleShot(0, objects.wdgConnection, &WdgConnection::btConnectClicked);
    const int exitCode = app.exec();
    // The window is gone by now: what the disk did not take is told where the program was started from.
    const QString unwritten = objects.finish();
    if (!unwritten.isEmpty()) {
        QTextStream(stderr) << "vantrel: " << unwritten << '\n';
        return exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}
