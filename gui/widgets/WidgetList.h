#pragma once

#include "MirroxWidgetsGlobal.h"
#include "widgets/WidgetTabBase.h"

#include <QPointer>
#include <QTabWidget>
#include <QVector>

// An entry holding a nested tab widget of entries, which it owns.
class MIRROXWIDGETS_EXPORT WidgetList : public WidgetTabBase
{
    Q_OBJECT

public:
    WidgetList(const QString &name, unsigned int showFlag, WidgetManagerBase *manager, QObject *parent = nullptr);
    ~WidgetList() override;

    void append(WidgetTabBase *child);
    QVector<WidgetTabBase *> widgetVector() const { return m_children; }
    QTabWidget *innerTabWidget() const { return m_innerTabWidget; }

    QWidget *build(QTabWidget *tabWidget, QWidget *parent) override;
    int showTabs(unsigned int flags, int index) override;
    void hideTabs(unsigned int flags) override;

public slots:
    void activate(int index) override;
    bool mayLeave() override;
    void onAlarmTriggered() override;

private:
    // Guarded: an outer tab widget may delete it first.
    QPointer<QTabWidget> m_innerTabWidget;
    int m_currentIndex = 0;
    QVector<WidgetTabBase *> m_children;
};
