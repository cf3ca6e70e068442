#pragma once

#include "MirroxWidgetsGlobal.h"
#include "params/ControlState.h"

#include <QVariantMap>
#include <QWidget>

class SlotManager;
class TimeManager;

// Base of every page in the tab area.
class MIRROXWIDGETS_EXPORT WidgetBase : public QWidget
{
    Q_OBJECT

public:
    WidgetBase(SlotManager *slotManager, TimeManager *timeManager, QWidget *parent = nullptr);

    virtual void setControlState(ControlState state);
    // Whether the operator may turn away from the page now (another page, another device); a page holding
    // edits not yet written asks what to do with them.
    virtual bool mayLeave() { return true; }

public slots:
    virtual void onConnect(QVariantMap *attributes);
    virtual void onDisconnect();

signals:
    void alarmTriggered();

protected:
    // Registers the page's keys and slots; pages call it from their constructor.
    virtual void registerAll();
    bool isConnected() const { return m_connected; }

    SlotManager *m_slotManager;
    TimeManager *m_timeManager;

private:
    bool m_connected = false;
};
