#pragma once

#include <QString>

class ConnectionHub;
class CoreManager;
class DeviceModel;
class DevicePoller;
class IniSettings;
class MessageHandler;
class ModbusModule;
class MwDesktop;
class SlotManager;
class TimeManager;
class WdgConnection;
class WdgDevices;
class WidgetManager;

// The program's top-level objects, made in a fixed order, each handed the ones it uses, and deleted in the
// reverse order, so that every object goes while what it was handed still exists.
class ApplicationObjects
{
public:
    // The settings file lives in the given folder.
    explicit ApplicationObjects(const QString &dataLocation);
    ~ApplicationObjects();
    ApplicationObjects(const ApplicationObjects &) = delete;
    ApplicationObjects &operator=(const ApplicationObjects &) = delete;

    // Fills the style sheet's six colours and gives it to the main window; without it the window keeps the
    // default look.
    void applyStyleSheet();

    IniSettings *settings;
    MessageHandler *messageHandler;
    SlotManager *slotManager;
    ConnectionHub *hub;
    ModbusModule *modbusModule;
    DeviceModel *deviceModel;
    TimeManager *timeManager;
    CoreManager *coreManager;
    DevicePoller *devicePoller;
    WidgetManager *widgetManager;
    WdgConnection *wdgConnection;
    WdgDevices *wdgDevices;
    MwDesktop *mainWindow;
};
