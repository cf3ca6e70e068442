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
    timeManager->registerPreAddition([this] { pingAll(); });
    // What was under way on a closed connection has been failed by the transport.
    connect(hub, &ConnectionHub::connectionClosed, this, [this] {
        m_pending.clear();
        m_present.clear();
        m_measurementLine.clear();
        m_measuring.clear();
        m_measurementsSent = 0;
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
    forgetRound();
    emit roundEnded(units, took);
}

void DevicePoller::pingAll()
{
    const QVector<MappedParameter *> pings = m_deviceModel->allParameters({Keys::Ping});
    if (m_roundClock.isValid() && !m_roundLeft.isEmpty()) {
        emit roundOverran(m_roundUnits, m_roundClock.elapsed());
    } else {
        forgetRound();
        for (MappedParameter *ping : pings)
            m_roundLeft.insert(ping->address());
        m_roundUnits = m_roundLeft.size();
        if (m_roundUnits > 0)
            m_roundClock.start();
    }
    TokenPool *pool = TokenPool::Create({});
    for (MappedParameter *ping : pings) {
        const int address = ping->address();
        if (m_statesFirst && m_present.contains(address) && !m_pending.contains(address)) {
            readStatesAsPing(address);
            continue;
        }
        quint64 serial = 0;
        if (!beginExchange(address, Exchange::Pinging, &serial))
            continue;
        Token *token = ping->receiveToken(pool);
        // Runs after the parameter's own handling, which starts the reading of a device that answered.
        connect(token, &Token::completed, this, [this, address, serial] {
            endExchange(address, serial);
            m_present.insert(address);
            emit pingEnded(address, true);
        });
        connect(token, &Token::errorOccurred, this, [this, address, serial, token] {
            endExchange(address, serial);
            m_present.remove(address);
            emit pingFailed(address, ExchangeFailure::Of(token));
            emit pingEnded(address, false);
            leaveRound(address);
        });
    }
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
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
        if (*answered) {
            emit self->pingEnded(address, true);
            emit self->readingEnded(address);
        } else {
            self->m_present.remove(address);
            emit self->pingFailed(address, *reason);
            emit self->pingEnded(address, false);
        }
        if (connection != self->m_connection)
            return;
        if (*answered)
            self->queueMeasurements(address);
        else
            self->leaveRound(address);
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
