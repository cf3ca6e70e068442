#include "modbusserver/UnitRegisterSource.h"

#include "async/Token.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusDataBufferBase.h"
#include "modbus/ModbusModule.h"
#include "modbus/RegisterMap.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"

#include <QMetaObject>
#include <QPointer>

namespace {

const RegisterMap::BlockRange *blockOf(int function, int first, int count)
{
    for (const RegisterMap::BlockRange &block : RegisterMap::Blocks) {
        if (block.functionCode == function && first >= block.first && first + count <= block.first + block.count)
            return &block;
    }
    return nullptr;
}

// A key of the block, to have the module read it.
unsigned long keyIn(RegisterMap::Block block)
{
    for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
        if (entry.block == block)
            return entry.key;
    }
    return 0;
}

} // namespace

UnitRegisterSource::UnitRegisterSource(ConnectionHub *hub, ModbusModule *module, DeviceModel *devices,
                                       const TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_devices(devices)
    , m_timeManager(timeManager)
    , m_maxAge(UnitStatusBoard::FreshTicks * timeManager->interval())
{
    connect(module, &ModbusModule::blockRead, this, &UnitRegisterSource::onBlockRead);
    connect(devices, &DeviceModel::columnsInserted, this, &UnitRegisterSource::refreshListed);
    connect(devices, &DeviceModel::columnsRemoved, this, &UnitRegisterSource::refreshListed);
    connect(devices, &DeviceModel::modelReset, this, &UnitRegisterSource::refreshListed);
    refreshListed();
}

void UnitRegisterSource::refreshListed()
{
    QSet<int> listed;
    for (int column = 0; column < m_devices->columnCount(); ++column) {
        if (const Device *device = m_devices->device(column))
            listed.insert(device->address());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listed = listed;
}

void UnitRegisterSource::onBlockRead(int address, int functionCode, int firstRegister, const QByteArray &registers)
{
    m_maxAge = UnitStatusBoard::FreshTicks * m_timeManager->interval();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies[{address, functionCode, firstRegister}] = {registers, Clock::now()};
    }
    m_changed.notify_all();
}

void UnitRegisterSource::readOnDemand(int address)
{
    const RegisterMap::Block settings = RegisterMap::Block::Settings;
    const QVector<MappedParameter *> parameters = m_devices->deviceParameters(address, {keyIn(settings)});
    const auto failed = [this, address] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_failures[address];
        }
        m_changed.notify_all();
    };
    if (parameters.isEmpty()) {
        failed();
        return;
    }
    // The parameter's own road, as the Settings page reads: the buffer shares a read already under way.
    Token *token = parameters.first()->receiveToken();
    connect(token, &Token::errorOccurred, this, failed);
    m_hub->executeToken(token);
}

ModbusTcpServer::Answer UnitRegisterSource::answer(const ModbusTcpServer::Request &request)
{
    ModbusTcpServer::Answer answer;
    const RegisterMap::BlockRange *block = blockOf(request.function, request.first, request.count);
    if (!block) {
        answer.exception = ModbusTcpServer::IllegalDataAddress;
        return answer;
    }
    const bool polled = block->block != RegisterMap::Block::Settings;
    const BlockId id{request.unit, block->functionCode, block->first};
    const auto maxAge = std::chrono::milliseconds(polled ? m_maxAge.load() : ModbusDataBufferBase::FreshTime);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_listed.contains(request.unit)) {
        answer.exception = ModbusTcpServer::GatewayTargetFailed;
        return answer;
    }
    const auto fresh = [&] {
        const auto copy = m_copies.find(id);
        return copy != m_copies.end() && Clock::now() - copy->second.at <= maxAge ? &copy->second : nullptr;
    };
    const Copy *copy = fresh();
    if (!copy && !polled) {
        const quint64 failures = m_failures[request.unit];
        const QPointer<UnitRegisterSource> self(this);
        QMetaObject::invokeMethod(this, [self, unit = request.unit] {
            if (self)
                self->readOnDemand(unit);
        });
        m_changed.wait_for(lock, std::chrono::milliseconds(OnDemandWait),
                           [&] { return (copy = fresh()) != nullptr || m_failures[request.unit] != failures; });
    }
    if (!copy) {
        answer.exception = ModbusTcpServer::GatewayTargetFailed;
        return answer;
    }
    const int offset = 2 * (request.first - block->first);
    for (int i = 0; i < request.count; ++i) {
        const auto high = quint8(copy->registers.at(offset + 2 * i));
        const auto low = quint8(copy->registers.at(offset + 2 * i + 1));
        answer.registers.append(quint16(high << 8 | low));
    }
    return answer;
}
