#include "bus/BusSession.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusConnectContent.h"
#include "params/TimeManager.h"

#include <QPointer>

BusSession::BusSession(ConnectionHub *hub, TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_timeManager(timeManager)
{
    connect(hub, &ConnectionHub::disconnected, this, [this] {
        if (m_state != State::Open)
            return;
        m_state = State::Lost;
        emit lost();
    });
    connect(hub, &ConnectionHub::reconnected, this, [this] {
        if (m_state != State::Lost)
            return;
        m_state = State::Open;
        emit restored();
    });
}

void BusSession::open(const QString &portName, int baudRate)
{
    if (m_state != State::Closed)
        return;
    m_state = State::Opening;
    m_portName = portName;
    m_baudRate = baudRate;
    const QPointer<BusSession> self(this);
    Token *token = Token::Simple(
        [self](Token *) {
            if (!self)
                return;
            self->m_state = State::Open;
            self->m_timeManager->start(self->m_pollingInterval);
            emit self->opened();
        },
        [self](Token *, int code, const QString &message) {
            if (!self)
                return;
            self->m_state = State::Closed;
            emit self->openFailed(code, message);
        });
    ModbusConnectContent::SetupOpenToken(token, 0, portName, baudRate);
    m_hub->openConnection(0, token);
}

void BusSession::close()
{
    if (!isOpen())
        return;
    const State before = m_state;
    m_state = State::Closing;
    const QPointer<BusSession> self(this);
    Token *token = Token::Simple(
        [self](Token *) {
            if (!self)
                return;
            self->m_state = State::Closed;
            self->m_timeManager->stop();
            emit self->closed();
        },
        [self, before](Token *, int code, const QString &message) {
            if (!self)
                return;
            self->m_state = before;
            emit self->closeFailed(code, message);
        });
    m_hub->closeConnection(token);
}
