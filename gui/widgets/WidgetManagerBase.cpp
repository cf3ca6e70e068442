/*
 * Forwards building, activation and tab changes to the root of the tab tree, and hands the page it
 * is told of to the TimeManager. Without a root these calls do nothing.
 */
#include "widgets/WidgetManagerBase.h"

#include "params/TimeManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetTabBase.h"

WidgetManagerBase::WidgetManagerBase(TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_timeManager(timeManager)
{
}

QWidget *WidgetManagerBase::build(QWidget *parent)
{
    return m_root ? m_root->build(nullptr, parent) : nullptr;
}

void WidgetManagerBase::activate()
{
    if (m_root)
        m_root->activate(-1);
}

void WidgetManagerBase::onActivate(WidgetBase *page)
{
    if (!m_tabsChanging && m_root)
        m_timeManager->activate(page);
}

void WidgetManagerBase::showTabs(unsigned int flags)
{
    if (!m_root)
        return;
    // Inserting a tab can make QTabWidget emit currentChanged; onActivate() ignores pages while
    // this is set.
    m_tabsChanging = true;
    m_root->showTabs(flags, 0);
    m_tabsChanging = false;
}

void WidgetManagerBase::hideTabs(unsigned int flags)
{
    if (!m_root)
        return;
    m_tabsChanging = true;
    m_root->hideTabs(flags);
    m_tabsChanging = false;
}
