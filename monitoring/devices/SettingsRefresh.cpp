#include "devices/SettingsRefresh.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/CommandRunner.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "modbus/ParameterKeys.h"
#include "params/MappedParameter.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

SettingsRefresh::SettingsRefresh(ConnectionHub *hub, DeviceModel *devices, UnitStatusBoard *statuses, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_devices(devices)
{
    connect(statuses, &UnitStatusBoard::statusUpdated, this, &SettingsRefresh::onStatus);
}

void SettingsRefresh::followCommands(const CommandRunner *commands)
{
    connect(commands, &CommandRunner::finished, this, [this](int address, CommandRunner::Command command) {
        if (command == CommandRunner::Command::Settings)
            m_askedAt.remove(address);
    });
}

void SettingsRefresh::onStatus(int address, const UnitStatus &status)
{
    // Only a unit that answers now is asked: a silent one would cost the bus a reply wait for nothing.
    if (status.link != UnitStatus::Link::Answering || !status.controllerState || m_underWay.contains(address))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto asked = m_askedAt.constFind(address);
    if (asked != m_askedAt.constEnd() && now - *asked < m_interval)
        return;
    m_askedAt.insert(address, now);
    read(address);
}

void SettingsRefresh::read(int address)
{
    const QVector<MappedParameter *> parameters
        = m_devices->deviceParameters(address, {Keys::SystemSettingsGroup, Keys::ModeSettingsGroup});
    if (parameters.isEmpty())
        return;
    m_underWay.insert(address);
    ++m_started;
    const QPointer<SettingsRefresh> self(this);
    const auto failed = std::make_shared<bool>(false);
    // Both groups come from the one settings block: the buffer reads it once for all of them.
    TokenPool *pool = TokenPool::Create([self, address, failed](TokenPool *) {
        if (!self)
            return;
        self->m_underWay.remove(address);
        // A read that failed is tried again in a minute, not at the next reading.
        if (*failed)
            self->m_askedAt[address] = QDateTime::currentMSecsSinceEpoch() - self->m_interval + RetryAfter;
        emit self->readEnded(address, !*failed);
    });
    for (MappedParameter *parameter : parameters) {
        Token *token = parameter->receiveToken(pool);
        connect(token, &Token::errorOccurred, this, [failed] { *failed = true; });
    }
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}
