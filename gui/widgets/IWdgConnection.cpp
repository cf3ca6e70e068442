/*
 * Stores both pointers for derived panels; nothing is connected or called here.
 */
#include "widgets/IWdgConnection.h"

IWdgConnection::IWdgConnection(ConnectionHub *hub, TimeManager *timeManager, QWidget *parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_timeManager(timeManager)
{
}
