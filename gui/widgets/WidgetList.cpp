/*
 * Groups several pages under one tab by giving them a tab widget of their own. Connection and
 * settings signals run from the list down to its children, and alarms run back up. The children
 * have to be appended before build(), which creates their pages; showTabs() and hideTabs() then
 * put tabs in and out, and activate() follows the operator's choice among the visible ones.
 */
#include "widgets/WidgetList.h"

#include <QSignalBlocker>
#include <QTabWidget>

WidgetList::WidgetList(const QString &name, unsigned int showFlag, WidgetManagerBase *manager, QObject *parent)
    : WidgetTabBase(name, showFlag, manager, parent)
{
}

WidgetList::~WidgetList()
{
    // Pages leaving the tab widget must not re-activate children that are being deleted.
    if (m_innerTabWidget)
        disconnect(m_innerTabWidget, nullptr, this, nullptr);
    // The list owns its children; they are deleted while the tab widget they were built into still
    // exists.
    qDeleteAll(m_children);
    delete m_innerTabWidget;
}

void WidgetList::append(WidgetTabBase *child)
{
    m_children.append(child);
    connect(this, &WidgetTabBase::connected, child, &WidgetTabBase::connected);
    connect(this, &WidgetTabBase::disconnected, child, &WidgetTabBase::disconnected);
    connect(this, &WidgetTabBase::settingsUpdated, child, &WidgetTabBase::settingsUpdated);
    connect(child, &WidgetTabBase::alarmTriggered, this, &WidgetList::onAlarmTriggered);
}

QWidget *WidgetList::build(QTabWidget *tabWidget, QWidget *parent)
{
    m_tabWidget = tabWidget;
    m_innerTabWidget = new QTabWidget(parent);
    for (WidgetTabBase *child : qAsConst(m_children))
        child->build(m_innerTabWidget, m_innerTabWidget);
    // Connected only after the children are built, so that tab changes during building do not
    // reach activate().
    connect(m_innerTabWidget, &QTabWidget::currentChanged, this, &WidgetList::activate);
    if (!m_children.isEmpty())
        m_children.at(m_currentIndex)->activate(-1);
    return m_innerTabWidget;
}

int WidgetList::showTabs(unsigned int flags, int index)
{
    // Two separate counts: the list's own tab takes its position in the outer tab widget, and the
    // children start again at 0 in the inner one.
    const int next = showOwnTab(m_innerTabWidget, flags, index);
    int position = 0;
    for (WidgetTabBase *child : qAsConst(m_children))
        position = child->showTabs(flags, position);
    return next;
}

void WidgetList::hideTabs(unsigned int flags)
{
    // Takes the tabs away in the reverse of the order in which showTabs() adds them.
    for (int i = m_children.size() - 1; i >= 0; --i)
        m_children.at(i)->hideTabs(flags);
    hideOwnTab(flags);
}

void WidgetList::activate(int index)
{
    if (m_children.isEmpty())
        return;
    // The index counts visible tabs only: with the second of three children hidden, index 1 means
    // the third child. A negative index keeps the current child and just activates it.
    if (index >= 0) {
        int shown = 0;
        int chosen = m_currentIndex;
        int leftAt = -1;
        for (int i = 0; i < m_children.size(); ++i) {
            if (!m_children.at(i)->isVisible())
                continue;
            if (i == m_currentIndex)
                leftAt = shown;
            if (shown == index)
                chosen = i;
            ++shown;
        }
        // The page being left may keep the operator on it (unsaved edits): the tab goes back.
        if (chosen != m_currentIndex && !m_children.at(m_currentIndex)->mayLeave()) {
            if (m_innerTabWidget && leftAt >= 0) {
                // Without the blocker, turning the tab back would emit currentChanged and enter
                // this method again.
                const QSignalBlocker blocker(m_innerTabWidget);
                m_innerTabWidget->setCurrentIndex(leftAt);
            }
            return;
        }
        m_currentIndex = chosen;
    }
    m_children.at(m_currentIndex)->activate(-1);
}

// Asks only the current child, since the others are not in front of the operator; an empty list
// holds nobody back.
bool WidgetList::mayLeave()
{
    return m_children.isEmpty() || m_children.at(m_currentIndex)->mayLeave();
}

void WidgetList::onAlarmTriggered()
{
    // The chain stops at the root, which has no tab of its own.
    if (m_tabWidget)
        emit alarmTriggered();
}
