#include "bus/BusSession.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusConnectContent.h"
#include "params/TimeManager.h"

#include <QPointer>
#include <QTimer>

BusSession::BusSession(ConnectionHub *hub, TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_timeManager(timeManager)
    , m_silenceTimer(new QTimer(this))
{
    m_silenceTimer->setSingleShot(true);
    connect(m_silenceTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::Open || m_silent)
            return;
        // Nothing was asked (no unit listed yet): not silence; look again later.
        if (!m_unansweredPing) {
            m_silenceTimer->start();
            return;
        }
        m_silent = true;
        emit unitsFellSilent();
    });
    connect(hub, &ConnectionHub::disconnected, this, [this] {
        if (m_state != State::Open)
            return;
        m_state = State::Lost;
        // A lost port is told as such, not as silent units.
        stopWatchingForSilence();
        emit lost();
    });
    connect(hub, &ConnectionHub::reconnected, this, [this] {
        if (m_state != State::Lost)
            return;
        m_state = State::Open;
        ++m_reconnects;
        watchForSilence();
        emit restored();
    });
}

void BusSession::onPingEnded(int, bool answered)
{
    if (m_state != State::Open)
        return;
    if (!answered) {
        m_unansweredPing = true;
        return;
    }
    m_unansweredPing = false;
    m_silenceTimer->start();
    if (m_silent) {
        m_silent = false;
        emit unitsAnswered();
    }
}

void BusSession::watchForSilence()
{
    m_silent = false;
    m_unansweredPing = false;
    m_silenceTimer->start(SilentTicks * m_pollingInterval);
}

void BusSession::stopWatchingForSilence()
{
    m_silenceTimer->stop();
    m_silent = false;
    m_unansweredPing = false;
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
            self->watchForSilence();
            emit self->opened();
        },
        [self](Token *, int code, const QString &message) {
            if (!self)
                return;
            self->m_state = State::Closed;
            emit self->openFailed(code, message);
        });
    ModbusConnectContent::SetupOpenToken(token, 0, portName, baudRate, m_timing);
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
            self->stopWatchingForSilence();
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
