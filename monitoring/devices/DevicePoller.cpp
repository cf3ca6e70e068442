#include "devices/DevicePoller.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "modbus/ExchangeFailure.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"

#include <QPointer>

#include <memory>
#include <QtDebug>

DevicePoller::DevicePoller(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                           TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
{
    slotManager->registerSetterSlot(Keys::Ping, RegisterType::AnyDevice,
                                    [this](int address, const QVariant &) { readStatesAndValues(address); });
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
    m_tickInterval = [timeManager] { return timeManager->interval(); };
    timeManager->registerPreAddition([this] { pingAll(); });
    // What was under way on a closed connection has been failed by the transport.
    connect(hub, &ConnectionHub::connectionClosed, this, [this] {
        m_pending.clear();
        m_present.clear();
        m_measurementLine.clear();
        m_measuring.clear();
        m_measurementsSent = 0;
        m_missed.clear();
        m_dueAt.clear();
        m_tickWaiting.clear();
        m_silentDue.clear();
        m_silentAsked = false;
        ++m_connection;
        forgetRound();
    });
}

void DevicePoller::setStatesFirst(bool first)
{
    m_statesFirst = first;
}

void DevicePoller::forgetRound()
{
    m_roundFailed = false;
    m_roundLeft.clear();
    m_roundUnits = 0;
    m_roundClock.invalidate();
}

void DevicePoller::leaveRound(int address)
{
    if (!m_roundClock.isValid() || !m_roundLeft.remove(address) || !m_roundLeft.isEmpty())
        return;
    const qint64 took = m_roundClock.elapsed();
    const int units = m_roundUnits;
    const bool failed = m_roundFailed;
    forgetRound();
    if (!failed)
        emit roundEnded(units, took);
}

qint64 DevicePoller::BackoffDelay(int missed, int tickMs, int ceilingMs)
{
    if (missed < BackoffAfter)
        return 0;
    const int doublings = std::min(missed - BackoffAfter + 1, 20);
    return std::min<qint64>(qint64(std::max(tickMs, 1)) << doublings, std::max(ceilingMs, tickMs));
}

void DevicePoller::pingAll()
{
    const QVector<MappedParameter *> pings = m_deviceModel->allParameters({Keys::Ping});
    // Silent units not asked by now are asked in a later tick.
    m_silentDue.clear();
    if (m_roundClock.isValid() && !m_roundLeft.isEmpty()) {
        // A round that waited for a unit found silent says nothing of what the answering ones take.
        if (!m_roundFailed)
            emit roundOverran(m_roundUnits, m_roundClock.elapsed());
    } else {
        forgetRound();
        for (MappedParameter *ping : pings)
            m_roundLeft.insert(ping->address());
        m_roundUnits = m_roundLeft.size();
        if (m_roundUnits > 0)
            m_roundClock.start();
    }
    const qint64 now = m_clock();
    QVector<MappedParameter *> silent;
    m_tickWaiting.clear();
    TokenPool *pool = TokenPool::Create({});
    for (MappedParameter *ping : pings) {
        const int address = ping->address();
        if (m_missed.value(address) > 0) {
            // Asked on their own time: not part of the round the bus's capacity is judged by.
            if (now >= m_dueAt.value(address) && !m_pending.contains(address))
                silent.append(ping);
            leaveRound(address);
            continue;
        }
        if (m_statesFirst && m_present.contains(address) && !m_pending.contains(address)) {
            m_tickWaiting.insert(address);
            readStatesAsPing(address);
            continue;
        }
        if (m_pending.contains(address) && !m_pending.value(address).since.hasExpired(m_pendingLimit))
            continue;
        m_tickWaiting.insert(address);
        sendPing(ping, pool, false);
    }
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
    // The longest waiting first, so that every silent unit has its turn.
    std::sort(silent.begin(), silent.end(), [this](MappedParameter *a, MappedParameter *b) {
        return m_dueAt.value(a->address()) < m_dueAt.value(b->address());
    });
    for (MappedParameter *ping : qAsConst(silent))
        m_silentDue.append(ping->address());
    if (m_tickWaiting.isEmpty())
        askSilentUnit();
}

void DevicePoller::sendPing(MappedParameter *ping, TokenPool *pool, bool silent)
{
    const int address = ping->address();
    quint64 serial = 0;
    if (!beginExchange(address, Exchange::Pinging, &serial)) {
        m_tickWaiting.remove(address);
        return;
    }
    Token *token = ping->receiveToken(pool);
    // Runs after the parameter's own handling, which starts the reading of a device that answered.
    connect(token, &Token::completed, this, [this, address, serial, silent] {
        endExchange(address, serial);
        m_present.insert(address);
        notePing(address, true);
        emit pingEnded(address, true);
        if (silent) {
            m_silentAsked = false;
            askSilentUnit();
        }
    });
    connect(token, &Token::errorOccurred, this, [this, address, serial, token, silent] {
        endExchange(address, serial);
        m_present.remove(address);
        notePing(address, false);
        emit pingFailed(address, ExchangeFailure::Of(token));
        emit pingEnded(address, false);
        if (!silent && m_roundLeft.contains(address))
            m_roundFailed = true;
        leaveRound(address);
        if (silent) {
            m_silentAsked = false;
            askSilentUnit();
        } else {
            tickUnitDone(address);
        }
    });
}

void DevicePoller::notePing(int address, bool answered)
{
    if (answered) {
        m_missed.remove(address);
        m_dueAt.remove(address);
        return;
    }
    const int missed = ++m_missed[address];
    m_dueAt[address] = m_clock() + BackoffDelay(missed, m_tickInterval(), m_backoffCeiling);
}

void DevicePoller::tickUnitDone(int address)
{
    if (m_tickWaiting.remove(address) && m_tickWaiting.isEmpty())
        askSilentUnit();
}

void DevicePoller::askSilentUnit()
{
    if (m_silentAsked || m_silentDue.isEmpty() || !m_tickWaiting.isEmpty())
        return;
    const int address = m_silentDue.takeFirst();
    const QVector<MappedParameter *> pings = m_deviceModel->deviceParameters(address, {Keys::Ping});
    if (pings.isEmpty()) {
        leaveRound(address);
        askSilentUnit();
        return;
    }
    m_silentAsked = true;
    TokenPool *pool = TokenPool::Create({});
    sendPing(pings.first(), pool, true);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
    // Refused as still under way: the next one.
    if (!m_pending.contains(address)) {
        m_silentAsked = false;
        leaveRound(address);
        askSilentUnit();
    }
}

void DevicePoller::readStatesAndValues(int address)
{
    // Takes the place of the ping that led here; a ping from elsewhere (a selection, a search) starts one too.
    m_pending.remove(address);
    quint64 serial = 0;
    beginExchange(address, Exchange::Reading, &serial);
    const QPointer<DevicePoller> self(this);
    const bool split = m_statesFirst;
    const quint64 connection = m_connection;
    TokenPool *pool = TokenPool::Create([self, address, serial, split, connection](TokenPool *) {
        if (!self)
            return;
        self->endExchange(address, serial);
        emit self->readingEnded(address);
        if (connection != self->m_connection)
            return;
        if (split)
            self->queueMeasurements(address);
        else
            self->leaveRound(address);
        self->tickUnitDone(address);
    });
    const QVector<unsigned long> groups = split ? QVector<unsigned long>{Keys::InformationGroup}
                                                : QVector<unsigned long>{Keys::InformationGroup, Keys::CoreGroup};
    for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, groups))
        parameter->receiveToken(pool);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}

void DevicePoller::readStatesAsPing(int address)
{
    quint64 serial = 0;
    if (!beginExchange(address, Exchange::Reading, &serial))
        return;
    const QPointer<DevicePoller> self(this);
    const quint64 connection = m_connection;
    auto answered = std::make_shared<bool>(false);
    auto reason = std::make_shared<int>(ExchangeFailure::Timeout);
    TokenPool *pool = TokenPool::Create([self, address, serial, connection, answered, reason](TokenPool *) {
        if (!self)
            return;
        self->endExchange(address, serial);
        // The states' answer is the unit's answer to the tick, as its ping's would have been.
        if (connection != self->m_connection)
            return;
        self->notePing(address, *answered);
        if (*answered) {
            emit self->pingEnded(address, true);
            emit self->readingEnded(address);
            self->queueMeasurements(address);
        } else {
            self->m_present.remove(address);
            emit self->pingFailed(address, *reason);
            emit self->pingEnded(address, false);
            if (self->m_roundLeft.contains(address))
                self->m_roundFailed = true;
            self->leaveRound(address);
        }
        self->tickUnitDone(address);
    });
    for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {Keys::InformationGroup})) {
        Token *token = parameter->receiveToken(pool);
        connect(token, &Token::completed, this, [answered] { *answered = true; });
        connect(token, &Token::errorOccurred, this, [reason, token] { *reason = ExchangeFailure::Of(token); });
    }
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}

void DevicePoller::queueMeasurements(int address)
{
    // Already in the line: the unit leaves its round when those measurements are in.
    if (m_measuring.contains(address))
        return;
    m_measuring.insert(address);
    m_measurementLine.append(address);
    sendMeasurements();
}

void DevicePoller::sendMeasurements()
{
    while (m_measurementsSent < MeasurementsQueued && !m_measurementLine.isEmpty()) {
        const int address = m_measurementLine.takeFirst();
        ++m_measurementsSent;
        const QPointer<DevicePoller> self(this);
        const quint64 connection = m_connection;
        TokenPool *pool = TokenPool::Create([self, address, connection](TokenPool *) {
            if (!self || connection != self->m_connection)
                return;
            --self->m_measurementsSent;
            self->m_measuring.remove(address);
            emit self->readingEnded(address);
            self->leaveRound(address);
            self->sendMeasurements();
        });
        for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {Keys::CoreGroup}))
            parameter->receiveToken(pool);
        pool->setConstructed();
        m_hub->executeTokenPool(pool);
    }
}

bool DevicePoller::beginExchange(int address, Exchange kind, quint64 *serial)
{
    const auto pending = m_pending.constFind(address);
    if (pending != m_pending.constEnd()) {
        if (!pending->since.hasExpired(m_pendingLimit))
            return false;
        qWarning("device #%d: a %s under way for %lld s has not ended; polled afresh", address,
                 pending->kind == Exchange::Pinging ? "ping" : "reading",
                 static_cast<long long>(pending->since.elapsed() / 1000));
        emit exchangeGivenUp(address);
    }
    *serial = ++m_lastSerial;
    Pending started{kind, *serial, QElapsedTimer()};
    started.since.start();
    m_pending.insert(address, started);
    return true;
}

void DevicePoller::endExchange(int address, quint64 serial)
{
    // Only the exchange on record: one given up may still end later.
    const auto pending = m_pending.find(address);
    if (pending != m_pending.end() && pending->serial == serial)
        m_pending.erase(pending);
}
