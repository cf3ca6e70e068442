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

#include <algorithm>
#include <iterator>

namespace {

// Where a read is served from: a block of the register map, or a register read on its own; the key to have the
// module read it on demand.
struct Served
{
    RegisterMap::Block block = RegisterMap::Block::None;
    int function = 0;
    int first = 0;
    unsigned long key = 0;
};

Served servedFrom(int function, int first, int count)
{
    for (const RegisterMap::BlockRange &range : RegisterMap::Blocks) {
        if (range.functionCode == function && first >= range.first && first + count <= range.first + range.count) {
            for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
                if (entry.block == range.block)
                    return {range.block, function, range.first, entry.key};
            }
        }
    }
    for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
        if (entry.block == RegisterMap::Block::Single && entry.readFunction == function && entry.address == first
            && count == 1)
            return {entry.block, function, first, entry.key};
    }
    return {};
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

void UnitRegisterSource::readOnDemand(int address, unsigned long key)
{
    const QVector<MappedParameter *> parameters = m_devices->deviceParameters(address, {key});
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
    const Served served = servedFrom(request.function, request.first, request.count);
    if (served.block == RegisterMap::Block::None) {
        answer.exception = ModbusTcpServer::IllegalDataAddress;
        return answer;
    }
    const bool polled = served.block == RegisterMap::Block::CoreValues || served.block == RegisterMap::Block::Information;
    const BlockId id{request.unit, served.function, served.first};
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
    // A unit whose states are not fresh is not asked on demand: the bus would spend a reply wait on a dead unit
    // for each client's read, and the server would hold every other client meanwhile.
    const RegisterMap::BlockRange &information = *std::find_if(
        std::begin(RegisterMap::Blocks), std::end(RegisterMap::Blocks),
        [](const RegisterMap::BlockRange &range) { return range.block == RegisterMap::Block::Information; });
    const auto states = m_copies.find({request.unit, information.functionCode, information.first});
    const bool answering = states != m_copies.end()
                           && Clock::now() - states->second.at <= std::chrono::milliseconds(m_maxAge.load());
    if (!copy && !polled && answering) {
        const quint64 failures = m_failures[request.unit];
        const QPointer<UnitRegisterSource> self(this);
        QMetaObject::invokeMethod(this, [self, unit = request.unit, key = served.key] {
            if (self)
                self->readOnDemand(unit, key);
        });
        m_changed.wait_for(lock, std::chrono::milliseconds(OnDemandWait),
                           [&] { return (copy = fresh()) != nullptr || m_failures[request.unit] != failures; });
    }
    if (!copy) {
        answer.exception = ModbusTcpServer::GatewayTargetFailed;
        return answer;
    }
    const int offset = 2 * (request.first - served.first);
    for (int i = 0; i < request.count; ++i) {
        const auto high = quint8(copy->registers.at(offset + 2 * i));
        const auto low = quint8(copy->registers.at(offset + 2 * i + 1));
        answer.registers.append(quint16(high << 8 | low));
    }
    return answer;
}
