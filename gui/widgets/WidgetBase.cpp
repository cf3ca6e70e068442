/*
 * Passes the time manager's page states to the page they are meant for and remembers whether the
 * page is connected.
 */
#include "widgets/WidgetBase.h"

#include "params/TimeManager.h"

WidgetBase::WidgetBase(SlotManager *slotManager, TimeManager *timeManager, QWidget *parent)
    : QWidget(parent)
    , m_slotManager(slotManager)
    , m_timeManager(timeManager)
{
    if (timeManager) {
        connect(timeManager, &TimeManager::pageStateChanged, this, [this](QObject *page, ControlState state) {
            if (page == this)
                setControlState(state);
        });
    }
}

void WidgetBase::setControlState(ControlState state)
{
    Q_UNUSED(state)
}

// An override has to call this one, or isConnected() stays false; the same holds for
// onDisconnect().
void WidgetBase::onConnect(QVariantMap *attributes)
{
    Q_UNUSED(attributes)
    m_connected = true;
}

void WidgetBase::onDisconnect()
{
    m_connected = false;
}

void WidgetBase::registerAll()
{
}
