#include "params/TimeManager.h"

#include "async/TokenPool.h"
#include "hub/ConnectionHub.h"
#include "params/DeviceModelBase.h"
#include "params/MappedParameter.h"

#include <QPointer>
#include <QTimer>

namespace {
const TimeManager::Function Nothing = [] {};
}

TimeManager::TimeManager(ConnectionHub *hub, DeviceModelBase *deviceModel, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_timer(new QTimer(this))
    , m_onTimerRead(Nothing)
    , m_onStartRead(Nothing)
{
    connect(m_timer, &QTimer::timeout, this, &TimeManager::onTimeout);
}

TimeManager::~TimeManager()
{
    deactivate();
}

void TimeManager::start(int msec)
{
    m_timer->setInterval(msec);
    runStartSequence();
}

void TimeManager::stop()
{
    m_timer->stop();
}

bool TimeManager::isActive() const
{
    return m_timer->isActive();
}

int TimeManager::interval() const
{
    return m_timer->interval();
}

int TimeManager::remainingTime() const
{
    return m_timer->remainingTime();
}

void TimeManager::activate(QObject *page)
{
    // The keys are looked up when the reading runs, so later registrations for the page take effect.
    m_onStartRead = [this, page] { readStartKeys(page); };
    m_onTimerRead = [this, page] { readTimerKeys(page); };
    m_activeAdditionsOnStart = m_additionsOnStart.value(page);
    m_activeAdditionsOnTimer = m_additionsOnTimer.value(page);
    if (m_timer->isActive())
        runStartSequence();
}

void TimeManager::deactivate()
{
    m_onStartRead = Nothing;
    m_onTimerRead = Nothing;
    m_activeAdditionsOnStart.clear();
    m_activeAdditionsOnTimer.clear();
    m_preAdditions.clear();
    m_postAdditions.clear();
}

void TimeManager::registerTabOnStart(QObject *page, const QVector<unsigned long> &keys)
{
    m_tabsOnStart.insert(page, keys);
}

void TimeManager::registerTabOnTimer(QObject *page, const QVector<unsigned long> &keys)
{
    m_tabsOnTimer.insert(page, keys);
}

void TimeManager::registerAdditionOnStart(QObject *page, const QVector<Function> &functions)
{
    m_additionsOnStart.insert(page, functions);
}

void TimeManager::registerAdditionOnTimer(QObject *page, const QVector<Function> &functions)
{
    m_additionsOnTimer.insert(page, functions);
}

void TimeManager::unregisterTabOnStart(QObject *page)
{
    m_tabsOnStart.remove(page);
}

void TimeManager::unregisterTabOnTimer(QObject *page)
{
    m_tabsOnTimer.remove(page);
}

void TimeManager::unregisterAdditionOnStart(QObject *page)
{
    m_additionsOnStart.remove(page);
}

void TimeManager::unregisterAdditionOnTimer(QObject *page)
{
    m_additionsOnTimer.remove(page);
}

void TimeManager::registerPreAddition(const Function &function)
{
    m_preAdditions.append(function);
}

void TimeManager::registerPostAddition(const Function &function)
{
    m_postAdditions.append(function);
}

void TimeManager::clearPreAdditions()
{
    m_preAdditions.clear();
}

void TimeManager::clearPostAdditions()
{
    m_postAdditions.clear();
}

void TimeManager::onTimeout()
{
    for (const Function &function : qAsConst(m_preAdditions))
        function();
    for (const Function &function : qAsConst(m_activeAdditionsOnTimer))
        function();
    m_onTimerRead();
    for (const Function &function : qAsConst(m_postAdditions))
        function();
}

void TimeManager::runStartSequence()
{
    for (const Function &function : qAsConst(m_activeAdditionsOnStart))
        function();
    m_onStartRead();
    onTimeout();
    m_timer->start();
}

void TimeManager::readTimerKeys(QObject *page)
{
    const QVector<unsigned long> keys = m_tabsOnTimer.value(page);
    if (keys.isEmpty())
        return;
    TokenPool *pool = TokenPool::Create({});
    for (MappedParameter *parameter : m_deviceModel->currentParameters(keys))
        parameter->receiveToken(pool);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}

void TimeManager::readStartKeys(QObject *page)
{
    const QVector<unsigned long> keys = m_tabsOnStart.value(page);
    if (keys.isEmpty())
        return;
    emit pageStateChanged(page, ControlState::Busy);
    const QPointer<TimeManager> self(this);
    const QPointer<QObject> guard(page);
    TokenPool *pool = TokenPool::Create([self, guard](TokenPool *) {
        if (self && guard)
            emit self->pageStateChanged(guard, ControlState::Idle);
    });
    for (MappedParameter *parameter : m_deviceModel->currentParameters(keys))
        parameter->receiveToken(pool);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}
