#include "shell/WidgetManager.h"

#include "pages/WdgScheme.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetList.h"
#include "widgets/WidgetTab.h"

WidgetManager::WidgetManager(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                             TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings,
                             QObject *parent)
    : WidgetManagerBase(timeManager, parent)
{
    Q_UNUSED(hub)
    Q_UNUSED(coreManager)
    Q_UNUSED(settings)
    auto *root = new WidgetList(QString(), 1, this);
    root->append(new WidgetTab(tr("Scheme"), 1, new WdgScheme(slotManager, deviceModel, timeManager), this));
    // Pages still to come hold a bare page under their caption.
    const char *const captions[] = {QT_TR_NOOP("Charts"), QT_TR_NOOP("Control"), QT_TR_NOOP("Event Log"),
                                    QT_TR_NOOP("Parameter Log"), QT_TR_NOOP("Settings")};
    for (const char *caption : captions)
        root->append(new WidgetTab(tr(caption), 1, new WidgetBase(slotManager, timeManager), this));
    m_root = root;
    connect(this, &WidgetManagerBase::connected, root, &WidgetTabBase::connected);
    connect(this, &WidgetManagerBase::disconnected, root, &WidgetTabBase::disconnected);
}

WidgetManager::~WidgetManager()
{
    delete m_root;
}
