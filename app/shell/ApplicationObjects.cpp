/*
 * Builds the windowed part of the program on top of CoreObjects and takes it down again. The base
 * class is constructed first and destroyed last, so the core objects passed around here outlive
 * everything made in this constructor. Nothing gets a parent, which leaves the destructor to
 * delete each object in a fixed order. The style sheet is applied by a separate call, once the
 * main window exists.
 */
#include "shell/ApplicationObjects.h"

#include "shell/ActivityWatcher.h"

#include "devices/AlertPolicy.h"
#include "devices/WdgDevices.h"
#include "shell/TrayNotifier.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "shell/WidgetManager.h"
#include "widgets/FixedSizeFitter.h"
#include "widgets/WidgetTabBase.h"
#include "messages/MessageHandler.h"

#include <QApplication>
#include <QFile>

// The program's bundle lives in a static library: it must be referenced to be linked in.
static void initResources()
{
    // The macro must stand in a function outside any namespace, hence the static function above.
    Q_INIT_RESOURCE(app);
}

ApplicationObjects::ApplicationObjects(const QString &dataLocation)
    : CoreObjects(dataLocation)
{
    initResources();
    // Before any window is made, so that every form is fitted to the font as it is first shown.
    fixedSizeFitter = new FixedSizeFitter(nullptr);
    QCoreApplication::instance()->installEventFilter(fixedSizeFitter);
    activityWatcher = new ActivityWatcher(coreManager, nullptr);
    // Qt calls the filter installed last first, so activity is noted before the fitter sees the
    // event.
    QCoreApplication::instance()->installEventFilter(activityWatcher);
    widgetManager = new WidgetManager(hub, busSession, commandRunner, slotManager, deviceModel, timeManager,
                                      coreManager, settings, nutServer, batteryHealth, batteryTests, unitStatuses,
                                      nullptr);
    // Connected before the later objects are made, so that reports raised meanwhile are not lost.
    QObject::connect(widgetManager, &WidgetManager::failureReported, messageHandler, &MessageHandler::handleError);
    QObject::connect(widgetManager, &WidgetManager::noticeReported, messageHandler,
                     [handler = messageHandler](const QString &message) { handler->addLastingMessage(message); });
    wdgConnection = new WdgConnection(busSession, hub, timeManager, messageHandler, settings, dataLocation, nullptr);
    wdgDevices = new WdgDevices(hub, slotManager, deviceModel, timeManager, coreManager, messageHandler, nullptr);
    // The page shown decides whether another device may be selected (edits not uploaded).
    wdgDevices->setLeaveGuard([manager = widgetManager] { return !manager->root() || manager->root()->mayLeave(); });
    mainWindow = new MwDesktop(hub, widgetManager, wdgConnection, wdgDevices, coreManager, messageHandler, settings,
                               nullptr);
    // Needs the main window's tray icon, so the window must exist by now.
    trayNotifier = new TrayNotifier(mainWindow->trayIcon(), deviceModel, unitStatuses, nullptr);
    QObject::connect(alertPolicy, &AlertPolicy::alertRaised, trayNotifier, &TrayNotifier::notify);
    // Comes last, when the objects that react to messages are in place.
    for (const QString &problem : startProblems())
        messageHandler->handleError(-1, problem);
}

ApplicationObjects::~ApplicationObjects()
{
    // Users go before what they use: the notifier before the window that owns its icon, the window
    // before the objects it was given, and wdgDevices before widgetManager, whose pointer its
    // leave guard holds.
    delete trayNotifier;
    delete mainWindow;
    delete wdgDevices;
    delete wdgConnection;
    delete widgetManager;
    // Destroying an event filter also removes it from the application.
    delete fixedSizeFitter;
    delete activityWatcher;
}

void ApplicationObjects::applyStyleSheet()
{
    QFile styleFile(QStringLiteral(":/res/style.qss"));
    if (!styleFile.open(QIODevice::ReadOnly))
        return;
    // The six colours replace %1 to %6 of the sheet in this order, so renumbering its places
    // changes which colour goes where.
    mainWindow->setStyleSheet(QString::fromUtf8(styleFile.readAll())
                                  .arg(QStringLiteral("#00A0FF"), QStringLiteral("#A8E0FF"), QStringLiteral("#7FD2FF"),
                                       QStringLiteral("#E6F6FF"), QStringLiteral("#FFFFFF"), QStringLiteral("#007ACC")));
    // The style's paddings change what the texts need.
    FixedSizeFitter::fit(mainWindow);
}
