#include "widgets/WidgetBase.h"

WidgetBase::WidgetBase(SlotManager *slotManager, TimeManager *timeManager, QWidget *parent)
    : QWidget(parent)
    , m_slotManager(slotManager)
    , m_timeManager(timeManager)
{
}

void WidgetBase::setControlState(ControlState state)
{
    Q_UNUSED(state)
}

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
