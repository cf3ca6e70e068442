#pragma once

#include "MirroxCoreGlobal.h"

#include <QMap>
#include <QObject>
#include <QVector>

#include <functional>

class ConnectionHub;
class DeviceModelBase;
class QTimer;
class WidgetBase;

// The polling engine. On every tick it runs the global additions and reads what the active page asked for;
// when a page becomes active (or polling starts) it first reads the page's start keys.
class MIRROXCORE_EXPORT TimeManager : public QObject
{
    Q_OBJECT

public:
    using Function = std::function<void()>;

    TimeManager(ConnectionHub *hub, DeviceModelBase *deviceModel, QObject *parent = nullptr);
    ~TimeManager() override;

    void start(int msec);
    void stop();
    bool isActive() const;
    int interval() const;
    int remainingTime() const;
    void activate(WidgetBase *page);
    void deactivate();

    void registerTabOnStart(WidgetBase *page, const QVector<unsigned long> &keys);
    void registerTabOnTimer(WidgetBase *page, const QVector<unsigned long> &keys);
    void registerAdditionOnStart(WidgetBase *page, const QVector<Function> &functions);
    void registerAdditionOnTimer(WidgetBase *page, const QVector<Function> &functions);
    void unregisterTabOnStart(WidgetBase *page);
    void unregisterTabOnTimer(WidgetBase *page);
    void unregisterAdditionOnStart(WidgetBase *page);
    void unregisterAdditionOnTimer(WidgetBase *page);
    void registerPreAddition(const Function &function);
    void registerPostAddition(const Function &function);
    void clearPreAdditions();
    void clearPostAdditions();

private slots:
    void onTimeout();

private:
    void runStartSequence();
    void readTimerKeys(WidgetBase *page);
    void readStartKeys(WidgetBase *page);

    ConnectionHub *m_hub;
    DeviceModelBase *m_deviceModel;
    QTimer *m_timer;
    Function m_onTimerRead;
    Function m_onStartRead;
    QVector<Function> m_activeAdditionsOnTimer;
    QVector<Function> m_activeAdditionsOnStart;
    QMap<WidgetBase *, QVector<unsigned long>> m_tabsOnTimer;
    QMap<WidgetBase *, QVector<unsigned long>> m_tabsOnStart;
    QMap<WidgetBase *, QVector<Function>> m_additionsOnTimer;
    QMap<WidgetBase *, QVector<Function>> m_additionsOnStart;
    QVector<Function> m_preAdditions;
    QVector<Function> m_postAdditions;
};
