/*
 * Ties one page to one tab: connection signals of the entry go down to the page, its alarm comes
 * up, and showing and hiding go through the base class's helpers. The tab appears only with
 * showTabs(), which needs build() to have stored the tab widget first.
 */
#include "widgets/WidgetTab.h"

#include "widgets/WidgetBase.h"
#include "widgets/WidgetManagerBase.h"

#include <QIcon>
#include <QTabWidget>

WidgetTab::WidgetTab(const QString &name, unsigned int showFlag, WidgetBase *widget, WidgetManagerBase *manager,
                     QObject *parent)
    : WidgetTabBase(name, showFlag, manager, parent)
    , m_widget(widget)
{
    connect(this, &WidgetTabBase::connected, widget, &WidgetBase::onConnect);
    connect(this, &WidgetTabBase::disconnected, widget, &WidgetBase::onDisconnect);
    connect(widget, &WidgetBase::alarmTriggered, this, &WidgetTab::onAlarmTriggered);
}

WidgetTab::~WidgetTab()
{
    delete m_widget;
}

QWidget *WidgetTab::build(QTabWidget *tabWidget, QWidget *parent)
{
    Q_UNUSED(parent)
    m_tabWidget = tabWidget;
    return m_widget;
}

int WidgetTab::showTabs(unsigned int flags, int index)
{
    return showOwnTab(m_widget, flags, index);
}

void WidgetTab::hideTabs(unsigned int flags)
{
    hideOwnTab(flags);
}

void WidgetTab::activate(int index)
{
    Q_UNUSED(index)
    m_manager->onActivate(m_widget);
}

void WidgetTab::onAlarmTriggered()
{
    // A hidden tab has no icon to change, but the alarm is still passed up.
    if (m_tabWidget && m_index >= 0)
        m_tabWidget->setTabIcon(m_index, QIcon(QStringLiteral(":/res/red.png")));
    emit alarmTriggered();
}

bool WidgetTab::mayLeave()
{
    return !m_widget || m_widget->mayLeave();
}
