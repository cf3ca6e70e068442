#pragma once

#include "widgets/WidgetManagerBase.h"

class BatteryHealthBoard;
class BatteryTestScheduler;
class CommandRunner;
class BusSession;
class ConnectionHub;
class CoreManager;
class DeviceModel;
class IniSettings;
class NutServer;
class SlotManager;
class TimeManager;
class UnitStatusBoard;

// The program's tab tree: the pages, in order, as tabs of one tab widget.
class WidgetManager : public WidgetManagerBase
{
    Q_OBJECT

public:
    WidgetManager(ConnectionHub *hub, BusSession *busSession, CommandRunner *commands, SlotManager *slotManager,
                  DeviceModel *deviceModel, TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings,
                  const NutServer *nutServer, const BatteryHealthBoard *batteryHealth, BatteryTestScheduler *batteryTests,
                  const UnitStatusBoard *statuses, QObject *parent = nullptr);
    ~WidgetManager() override;

signals:
    // A page's command or write failed; start-up hands it to the status line.
    void failureReported(int code, const QString &message);
    void noticeReported(const QString &message);
};
