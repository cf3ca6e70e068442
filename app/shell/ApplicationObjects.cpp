#include "shell/ApplicationObjects.h"

#include "devices/DeviceModel.h"
#include "devices/DevicePoller.h"
#include "devices/WdgDevices.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusModule.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "shell/WidgetManager.h"
#include "util/AccessUtils.h"
#include "util/IniSettings.h"
#include "widgets/MessageHandler.h"

#include <QFile>

// The program's bundle lives in a static library: it must be referenced to be linked in.
static void initResources()
{
    Q_INIT_RESOURCE(app);
}

ApplicationObjects::ApplicationObjects(const QString &dataLocation)
    : settings(new IniSettings(dataLocation, QStringLiteral("config.ini")))
{
    initResources();
    AccessUtils::LoadPasswords(*settings);
    messageHandler = new MessageHandler(nullptr);
    slotManager = new SlotManager(nullptr);
    hub = new ConnectionHub(nullptr);
    modbusModule = new ModbusModule(nullptr);
    hub->registerConnectionModule(0, modbusModule);
    deviceModel = new DeviceModel(hub, slotManager, messageHandler, settings, nullptr);
    timeManager = new TimeManager(hub, deviceModel, nullptr);
    coreManager = new CoreManager(slotManager, timeManager, messageHandler, settings, nullptr);
    devicePoller = new DevicePoller(hub, slotManager, deviceModel, timeManager, nullptr);
    widgetManager = new WidgetManager(hub, slotManager, deviceModel, timeManager, coreManager, settings, nullptr);
    QObject::connect(widgetManager, &WidgetManager::failureReported, messageHandler, &MessageHandler::handleError);
    QObject::connect(widgetManager, &WidgetManager::noticeReported, messageHandler,
                     [handler = messageHandler](const QString &message) { handler->addMessage(message, false); });
    wdgConnection = new WdgConnection(hub, timeManager, messageHandler, settings, nullptr);
    wdgDevices = new WdgDevices(hub, slotManager, deviceModel, timeManager, coreManager, messageHandler, nullptr);
    mainWindow = new MwDesktop(hub, widgetManager, wdgConnection, wdgDevices, coreManager, messageHandler, settings,
                               nullptr);
}

ApplicationObjects::~ApplicationObjects()
{
    delete mainWindow;
    delete wdgDevices;
    delete wdgConnection;
    delete widgetManager;
    delete devicePoller;
    delete coreManager;
    delete timeManager;
    delete deviceModel;
    delete modbusModule;
    delete hub;
    delete slotManager;
    delete messageHandler;
    delete settings;
}

void ApplicationObjects::applyStyleSheet()
{
    QFile styleFile(QStringLiteral(":/res/style.qss"));
    if (!styleFile.open(QIODevice::ReadOnly))
        return;
    mainWindow->setStyleSheet(QString::fromUtf8(styleFile.readAll())
                                  .arg(QStringLiteral("#00A0FF"), QStringLiteral("#A8E0FF"), QStringLiteral("#7FD2FF"),
                                       QStringLiteral("#E6F6FF"), QStringLiteral("#FFFFFF"), QStringLiteral("#007ACC")));
}
