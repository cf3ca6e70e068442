#pragma once

#include "MirroxWidgetsGlobal.h"
#include "widgets/WidgetTabBase.h"
#include "widgets/WidgetBase.h"

#include <QPointer>

// An entry holding one page, which it owns.
class MIRROXWIDGETS_EXPORT WidgetTab : public WidgetTabBase
{
    Q_OBJECT

public:
    WidgetTab(const QString &name, unsigned int showFlag, WidgetBase *widget, WidgetManagerBase *manager,
              QObject *parent = nullptr);
    ~WidgetTab() override;

    WidgetBase *widget() const { return m_widget; }
    bool mayLeave() override;

    QWidget *build(QTabWidget *tabWidget, QWidget *parent) override;
    int showTabs(unsigned int flags, int index) override;
    void hideTabs(unsigned int flags) override;

public slots:
    void activate(int index) override;
    void onAlarmTriggered() override;

private:
    // Guarded: the page may already have gone with a tab widget deleted before this entry.
    QPointer<WidgetBase> m_widget;
};
