/*
 * Builds the pages and hangs them as tabs under one root, all in the constructor. Pages are tied
 * together by signals: failures and notices are passed on as the manager's own, the
 * keep-monitoring switch is written to the settings, and an alarm chosen in the history opens its
 * record in the event log. Once the tree stands, the base class's connected and disconnected
 * signals are passed to the root.
 */
#include "shell/WidgetManager.h"

#include "pages/WdgBattery.h"
#include "pages/WdgCharts.h"
#include "pages/WdgBusTiming.h"
#include "pages/WdgControl.h"
#include "pages/WdgEventLog.h"
#include "pages/WdgHistory.h"
#include "pages/WdgParameterLog.h"
#include "pages/WdgScheme.h"
#include "pages/WdgSettings.h"
#include "shell/MwDesktop.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetList.h"
#include "widgets/WidgetTab.h"

#include <QTabWidget>

WidgetManager::WidgetManager(ConnectionHub *hub, BusSession *busSession, CommandRunner *commands, SlotManager *slotManager,
                             DeviceModel *deviceModel, TimeManager *timeManager, CoreManager *coreManager,
                             IniSettings *settings, const NutServer *nutServer,
                             const BatteryHealthBoard *batteryHealth, BatteryTestScheduler *batteryTests,
                             const UnitStatusBoard *statuses, QObject *parent)
    : WidgetManagerBase(timeManager, parent)
{
    auto *root = new WidgetList(QString(), 1, this);
    auto *control = new WdgControl(commands, slotManager, deviceModel, timeManager, coreManager);
    auto *deviceSettings = new WdgSettings(hub, slotManager, deviceModel, timeManager, coreManager);
    connect(deviceSettings, &WdgSettings::failureReported, this, &WidgetManager::failureReported);
    connect(deviceSettings, &WdgSettings::noticeReported, this, &WidgetManager::noticeReported);
    // The stored choice is put in before the toggle is connected below, so filling it in cannot
    // write to the settings.
    deviceSettings->setKeepMonitoring(MwDesktop::KeepsMonitoring(*settings));
    deviceSettings->setNutServer(nutServer);
    auto *busTiming = new WdgBusTiming(busSession, settings);
    connect(busTiming, &WdgBusTiming::noticeReported, this, &WidgetManager::noticeReported);
    deviceSettings->setBusTimingBox(busTiming);
    // The settings are captured as a pointer and must live as long as the page can be toggled.
    connect(deviceSettings, &WdgSettings::keepMonitoringToggled, this,
            [settings](bool keep) { MwDesktop::SetKeepsMonitoring(*settings, keep); });
    auto *eventLog = new WdgEventLog(hub, slotManager, deviceModel, timeManager, coreManager, settings);
    auto *parameterLog = new WdgParameterLog(hub, slotManager, deviceModel, timeManager, coreManager, settings);
    // The casts give both logs one common type, without which the braced list would not compile.
    for (WdgLogBase *log : {static_cast<WdgLogBase *>(eventLog), static_cast<WdgLogBase *>(parameterLog)}) {
        connect(log, &WdgLogBase::failureReported, this, &WidgetManager::failureReported);
        connect(log, &WdgLogBase::noticeReported, this, &WidgetManager::noticeReported);
    }
    auto *history = new WdgHistory(slotManager, deviceModel, timeManager, coreManager);
    connect(history, &WdgHistory::failureReported, this, &WidgetManager::failureReported);
    connect(history, &WdgHistory::noticeReported, this, &WidgetManager::noticeReported);
    // With the event log as context object, the connection ends when that page is destroyed.
    connect(history, &WdgHistory::alarmChosen, eventLog, [eventLog](int position) {
        eventLog->showRecord(position);
        // Brings the Event Log page forward, in whatever tab holds it.
        for (QWidget *page = eventLog; page && page->parentWidget(); page = page->parentWidget()) {
            // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
            // page's grandparent. The walk climbs from the log through its parents and stops at
            // the nearest tab widget that holds one of them; if there is none, it ends at the top
            // and no tab changes.
            auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget());
            if (tabs && tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
                break;
            }
        }
    });
    auto *battery = new WdgBattery(batteryHealth, batteryTests, statuses, deviceModel, coreManager, slotManager, timeManager);
    connect(battery, &WdgBattery::failureReported, this, &WidgetManager::failureReported);
    connect(battery, &WdgBattery::noticeReported, this, &WidgetManager::noticeReported);
    const QVector<QPair<QString, WidgetBase *>> pages = {
        {tr("Scheme"), new WdgScheme(slotManager, deviceModel, timeManager)},
        {tr("Charts"), new WdgCharts(slotManager, deviceModel, timeManager)},
        {tr("Control"), control},
        {tr("Event Log"), eventLog},
        {tr("Parameter Log"), parameterLog},
        {tr("History"), history},
        {tr("Battery"), battery},
        {tr("Settings"), deviceSettings},
    };
    // Tabs are appended in the order of the list above, so moving an entry there moves its tab.
    for (const auto &page : pages)
        root->append(new WidgetTab(page.first, 1, page.second, this));
    m_root = root;
    connect(this, &WidgetManagerBase::connected, root, &WidgetTabBase::connected);
    connect(this, &WidgetManagerBase::disconnected, root, &WidgetTabBase::disconnected);
}

WidgetManager::~WidgetManager()
{
    // A QObject deleted directly takes itself off its parent's list of children, so the parent
    // does not delete it a second time.
    delete m_root;
}
