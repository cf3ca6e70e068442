#pragma once

#include "MirroxCoreGlobal.h"
#include "params/ControlState.h"

#include <QMap>
#include <QObject>
#include <QVector>

#include <functional>

class ConnectionHub;
class DeviceModelBase;
class QTimer;

// The polling engine. On every tick it runs the global additions and reads what the active page asked for;
// when a page becomes active (or polling starts) it first reads the page's start keys, the page being busy
// meanwhile. A page is any object that registers keys; what it shows is its own business.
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
    void activate(QObject *page);
    void deactivate();

    void registerTabOnStart(QObject *page, const QVector<unsigned long> &keys);
    void registerTabOnTimer(QObject *page, const QVector<unsigned long> &keys);
    void registerAdditionOnStart(QObject *page, const QVector<Function> &functions);
    void registerAdditionOnTimer(QObject *page, const QVector<Function> &functions);
    void unregisterTabOnStart(QObject *page);
    void unregisterTabOnTimer(QObject *page);
    void unregisterAdditionOnStart(QObject *page);
    void unregisterAdditionOnTimer(QObject *page);
    void registerPreAddition(const Function &function);
    void registerPostAddition(const Function &function);
    void clearPreAdditions();
    void clearPostAdditions();

signals:
    // A page's start keys are being read (Busy) or have all ended (Idle).
    void pageStateChanged(QObject *page, ControlState state);

private slots:
    void onTimeout();

private:
    void runStartSequence();
    void readTimerKeys(QObject *page);
    void readStartKeys(QObject *page);

    ConnectionHub *m_hub;
    DeviceModelBase *m_deviceModel;
    QTimer *m_timer;
    Function m_onTimerRead;
    Function m_onStartRead;
    QVector<Function> m_activeAdditionsOnTimer;
    QVector<Function> m_activeAdditionsOnStart;
    QMap<QObject *, QVector<unsigned long>> m_tabsOnTimer;
    QMap<QObject *, QVector<unsigned long>> m_tabsOnStart;
    QMap<QObject *, QVector<Function>> m_additionsOnTimer;
    QMap<QObject *, QVector<Function>> m_additionsOnStart;
    QVector<Function> m_preAdditions;
    QVector<Function> m_postAdditions;
};
