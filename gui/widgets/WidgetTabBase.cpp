/*
 * Inserts and removes an entry's own tab, with m_index as the record of whether and where it is
 * shown, -1 meaning hidden.
 */
#include "widgets/WidgetTabBase.h"

#include <QTabWidget>

WidgetTabBase::WidgetTabBase(const QString &name, unsigned int showFlag, WidgetManagerBase *manager,
                             QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_showFlag(showFlag)
    , m_manager(manager)
{
}

int WidgetTabBase::showOwnTab(QWidget *content, unsigned int flags, int index)
{
    if (!m_tabWidget || !isWanted(flags))
        return index;
    // A tab already shown is not moved; only its recorded position is refreshed.
    if (m_index < 0)
        m_tabWidget->insertTab(index, content, m_name);
    m_index = index;
    return index + 1;
}

void WidgetTabBase::hideOwnTab(unsigned int flags)
{
    if (!m_tabWidget || isWanted(flags) || m_index < 0)
        return;
    // QTabWidget takes the page out without deleting it, so showOwnTab() can insert it again.
    m_tabWidget->removeTab(m_index);
    m_index = -1;
}
