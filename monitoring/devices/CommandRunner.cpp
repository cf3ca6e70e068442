#include "devices/CommandRunner.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatus.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "messages/MessageHandler.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "params/MappedParameter.h"
#include "records/CoreManager.h"
#include "records/MirroxEnums.h"

#include <QDateTime>
#include <QTimer>

CommandRunner::CommandRunner(ConnectionHub *hub, DeviceModel *deviceModel, CoreManager *coreManager,
                             MessageHandler *messageHandler, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
    , m_messageHandler(messageHandler)
    , m_checkTimer(new QTimer(this))
{
    // Queued connections and spies carry the command.
    qRegisterMetaType<CommandRunner::Command>();
    // The unit's answer is looked for every second, not only at the polling period, so that it is told soon.
    m_checkTimer->setInterval(CheckInterval);
    connect(m_checkTimer, &QTimer::timeout, this, &CommandRunner::check);
}

CommandRunner::~CommandRunner() = default;

QString CommandRunner::describe(Command command, int value)
{
    switch (command) {
    case Command::InvertorOn:
        return tr("inverter on");
    case Command::InvertorOff:
        return tr("inverter off");
    case Command::StartBatteryTest:
        return tr("battery test start (%1 s)").arg(value);
    case Command::StopBatteryTest:
        return tr("battery test stop");
    case Command::WorkingMode:
        return tr("working mode \"%1\"").arg(MirroxEnums::workingModeName(uint(value)));
    }
    return QString();
}

const CommandRunner::Traits &CommandRunner::traits(Command command)
{
    // What each command writes, how it is logged, and which reading tells whether the unit carried it out.
    // In the order of Command.
    static const Traits table[] = {
        {Keys::InvertorTurnOn, LogEvents::InvertorTurnedOn, Keys::UpsState},
        {Keys::InvertorTurnOff, LogEvents::InvertorTurnedOff, Keys::UpsState},
        {Keys::StartAccTest, LogEvents::BatteryTestStarted, Keys::ControllerState},
        {Keys::StartAccTest, LogEvents::BatteryTestStopped, Keys::ControllerState},
        {Keys::WorkingMode, LogEvents::WorkingModeSet, Keys::WorkingMode},
    };
    return table[int(command)];
}

bool CommandRunner::carriedOut(const Pending &pending, const QVariant &value)
{
    const bool invertorOn = UnitStatus::IsInverterOn(value.toULongLong());
    const bool testing = (value.toUInt() & 0xFF) == ControllerStates::AccTest;
    switch (pending.command) {
    case Command::InvertorOn:
        return invertorOn;
    case Command::InvertorOff:
        return !invertorOn;
    case Command::StartBatteryTest:
        return testing;
    case Command::StopBatteryTest:
        return !testing;
    case Command::WorkingMode:
        return int(value.toUInt() & 0xFF) == pending.value;
    }
    return false;
}

bool CommandRunner::run(int address, Command command, int value)
{
    return run(address, command, value, Requester());
}

QString CommandRunner::subject(int address, const Pending &pending) const
{
    const QString device = m_deviceModel->deviceText(address);
    if (!pending.requester.networkClient)
        return device;
    return tr("%1 (Network UPS Tools user %2 at %3)").arg(device, pending.requester.user, pending.requester.peer);
}

void CommandRunner::log(int address, const Pending &pending, quint8 outcome)
{
    if (pending.requester.networkClient)
        m_coreManager->logClientCommand(address, traits(pending.command).event, outcome, pending.requester.user,
                                        pending.requester.peer);
    else
        m_coreManager->logCommand(address, traits(pending.command).event, outcome);
}

bool CommandRunner::run(int address, Command command, int value, const Requester &requester, const Written &written)
{
    if (m_pending.contains(address) || !m_deviceModel->deviceByAddress(address))
        return false;
    Pending pending;
    pending.command = command;
    pending.value = value;
    pending.requester = requester;
    m_pending.insert(address, pending);
    log(address, pending, EventStatus::CommandSent);
    m_messageHandler->addMessage(tr("%1: %2 sent").arg(subject(address, pending), describe(command, value)), false);
    emit started(address, command);

    const QPointer<CommandRunner> self(this);
    Token *token = Token::Simple(
        [self, address, written](Token *) {
            if (written)
                written(true, QString());
            if (!self || !self->m_pending.contains(address))
                return;
            Pending &sent = self->m_pending[address];
            sent.written = true;
            sent.deadlineAt = QDateTime::currentMSecsSinceEpoch() + self->m_deadline;
            // Only values read after the unit took the command count as its answer.
            for (MappedParameter *parameter : self->m_deviceModel->deviceParameters(address, {traits(sent.command).evidence}))
                connect(parameter, &MappedParameter::valueReceived, self,
                        [self, address, parameter] { self->onEvidence(address, parameter->value()); });
            self->m_checkTimer->start();
            emit self->accepted(address, sent.command);
            self->check();
        },
        [self, address, written](Token *, int, const QString &message) {
            if (written)
                written(false, message);
            if (self)
                self->finish(address, EventStatus::CommandRefused, message);
        });
    CoreContent::SetupToken(token, address, traits(command).key, Send, value);
    m_hub->executeToken(token);
    return true;
}

void CommandRunner::onEvidence(int address, const QVariant &value)
{
    const auto found = m_pending.constFind(address);
    if (found == m_pending.constEnd() || !found->written)
        return;
    if (carriedOut(*found, value))
        finish(address, EventStatus::CommandCarriedOut);
}

void CommandRunner::check()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    TokenPool *pool = nullptr;
    for (auto it = m_pending.cbegin(); it != m_pending.cend();) {
        const int address = it.key();
        const Pending pending = it.value();
        ++it;
        if (!pending.written)
            continue;
        if (now >= pending.deadlineAt) {
            finish(address, EventStatus::CommandNotCarriedOut);
            continue;
        }
        if (!pool)
            pool = TokenPool::Create({});
        for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {traits(pending.command).evidence}))
            parameter->receiveToken(pool);
    }
    if (pool) {
        pool->setConstructed();
        m_hub->executeTokenPool(pool);
    }
    if (m_pending.isEmpty())
        m_checkTimer->stop();
}

void CommandRunner::finish(int address, quint8 outcome, const QString &detail)
{
    const auto found = m_pending.find(address);
    if (found == m_pending.end())
        return;
    const Pending pending = *found;
    m_pending.erase(found);
    for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {traits(pending.command).evidence}))
        disconnect(parameter, &MappedParameter::valueReceived, this, nullptr);
    if (m_pending.isEmpty())
        m_checkTimer->stop();

    log(address, pending, outcome);
    const QString device = subject(address, pending);
    const QString what = describe(pending.command, pending.value);
    switch (outcome) {
    case EventStatus::CommandCarriedOut:
        m_messageHandler->addLastingMessage(tr("%1: %2 carried out").arg(device, what));
        break;
    case EventStatus::CommandNotCarriedOut:
        m_messageHandler->handleError(-1, tr("%1: %2 not carried out: the unit did not change within %3 s")
                                              .arg(device, what)
                                              .arg(m_deadline / 1000));
        break;
    default:
        m_messageHandler->handleError(-1, tr("%1: %2 refused: %3").arg(device, what, detail));
        break;
    }
    emit finished(address, pending.command, outcome);
}
