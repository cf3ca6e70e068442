#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>
#include <QVariantMap>

class QWidget;
class TimeManager;
class WidgetBase;
class WidgetTabBase;

// Owner of the tab tree: builds it, shows and hides its tabs by mask and tells the polling which page is
// current, except while tabs are being inserted or removed.
class MIRROXWIDGETS_EXPORT WidgetManagerBase : public QObject
{
    Q_OBJECT

public:
    explicit WidgetManagerBase(TimeManager *timeManager, QObject *parent = nullptr);

    QWidget *build(QWidget *parent);
    void activate();
    void onActivate(WidgetBase *page);
    void showTabs(unsigned int flags);
    void hideTabs(unsigned int flags);
    WidgetTabBase *root() const { return m_root; }

signals:
    void connected(QVariantMap *attributes);
    void disconnected();
    void settingsUpdated(QVariantMap *attributes);

protected:
    TimeManager *m_timeManager;
    // Created, and deleted, by the subclass.
    WidgetTabBase *m_root = nullptr;

private:
    bool m_tabsChanging = true;
};
