#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class QTabWidget;
class QWidget;
class WidgetManagerBase;

// One entry of the tab tree: a tab that is shown while its flag shares a bit with the wanted mask.
class MIRROXWIDGETS_EXPORT WidgetTabBase : public QObject
{
    Q_OBJECT

public:
    WidgetTabBase(const QString &name, unsigned int showFlag, WidgetManagerBase *manager, QObject *parent = nullptr);

    QString name() const { return m_name; }
    int index() const { return m_index; }
    unsigned int showFlag() const { return m_showFlag; }
    bool isVisible() const { return m_index >= 0; }

    virtual QWidget *build(QTabWidget *tabWidget, QWidget *parent) = 0;
    // Inserts the wanted tabs; returns the position after this entry's own tab.
    virtual int showTabs(unsigned int flags, int index) = 0;
    virtual void hideTabs(unsigned int flags) = 0;

signals:
    void connected(QVariantMap *attributes);
    void disconnected();
    void settingsUpdated(QVariantMap *attributes);
    void alarmTriggered();

public slots:
    virtual void activate(int index) = 0;
    // Whether the page shown may be left now; a page with unsaved edits asks the operator first.
    virtual bool mayLeave() { return true; }
    virtual void onAlarmTriggered() = 0;

protected:
    bool isWanted(unsigned int flags) const { return (m_showFlag & flags) != 0; }
    // Inserts (or keeps) this entry's tab at the position; returns the next position.
    int showOwnTab(QWidget *content, unsigned int flags, int index);
    void hideOwnTab(unsigned int flags);

    int m_index = -1;
    QString m_name;
    unsigned int m_showFlag;
    QTabWidget *m_tabWidget = nullptr;
    WidgetManagerBase *m_manager;
};
