#pragma once

#include "startup/CoreObjects.h"

#include <QString>

class ActivityWatcher;
class FixedSizeFitter;
class MwDesktop;
class TrayNotifier;
class WdgConnection;
class WdgDevices;
class WidgetManager;

// The desktop program: the monitoring objects, and the window built on top of them; the window's objects are
// deleted first, in the reverse order of their making.
class ApplicationObjects : public CoreObjects
{
public:
    // The settings file and the logs live in the given folder.
    explicit ApplicationObjects(const QString &dataLocation);
    ~ApplicationObjects();

    // Fills the style sheet's six colours and gives it to the main window; without it the window keeps the
    // default look.
    void applyStyleSheet();

    WidgetManager *widgetManager;
    WdgConnection *wdgConnection;
    WdgDevices *wdgDevices;
    MwDesktop *mainWindow;
    TrayNotifier *trayNotifier;
    FixedSizeFitter *fixedSizeFitter;
    // The operator's input keeps a raised access level open.
    ActivityWatcher *activityWatcher;
};
