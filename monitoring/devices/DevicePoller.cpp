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
    connect(hub, &ConnectionHub::connectionClosed, this, [this] { m_pending.clear(); });
}

void DevicePoller::pingAll()
{
    TokenPool *pool = TokenPool::Create({});
    for (MappedParameter *ping : m_deviceModel->allParameters({Keys::Ping})) {
        const int address = ping->address();
        quint64 serial = 0;
        if (!beginExchange(address, Exchange::Pinging, &serial))
            continue;
        Token *token = ping->receiveToken(pool);
        // Runs after the parameter's own handling, which starts the reading of a device that answered.
        connect(token, &Token::completed, this, [this, address, serial] {
            endExchange(address, serial);
            emit pingEnded(address, true);
        });
        connect(token, &Token::errorOccurred, this, [this, address, serial, token] {
            endExchange(address, serial);
            emit pingFailed(address, ExchangeFailure::Of(token));
            emit pingEnded(address, false);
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
    TokenPool *pool = TokenPool::Create([self, address, serial](TokenPool *) {
        if (!self)
            return;
        self->endExchange(address, serial);
        emit self->readingEnded(address);
    });
    for (MappedParameter *parameter :
         m_deviceModel->deviceParameters(address, {Keys::InformationGroup, Keys::CoreGroup}))
        parameter->receiveToken(pool);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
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
