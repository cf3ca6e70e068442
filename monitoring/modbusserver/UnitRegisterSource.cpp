#include "modbusserver/UnitRegisterSource.h"

#include "async/Token.h"
#include "devices/CommandRunner.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "modbus/ModbusDataBufferBase.h"
#include "modbus/ModbusModule.h"
#include "modbus/ModbusUtils.h"
#include "modbus/RegisterMap.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

constexpr int WriteMultipleRegisters = 16;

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

// The value a written register stands for, as the key's parameter holds it; invalid when the register cannot
// hold that write (it would not read back as written).
QVariant writtenValue(const RegisterMap::Entry &entry, quint16 raw)
{
    const char bytes[] = {char(raw >> 8), char(raw & 0xFF)};
    const QVariant value = ModbusUtils::decodeValue(entry.encoding, QByteArray(bytes, sizeof bytes), 0);
    if (!value.isValid() || quint16(ModbusUtils::encodeValue(entry.key, value)) != raw)
        return {};
    return value;
}

const RegisterMap::Entry *writableAt(int address)
{
    for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
        if (entry.address != 0 && entry.address == address && entry.write != RegisterMap::Write::No && entry.writeLevel != RegisterMap::Nobody
            && (entry.block == RegisterMap::Block::Settings || entry.block == RegisterMap::Block::Single
                || entry.block == RegisterMap::Block::None))
            return &entry;
    }
    return nullptr;
}

} // namespace

struct UnitRegisterSource::Write
{
    quint64 id = 0;
    int unit = 0;
    CommandRunner::Requester requester;
    bool command = false;
    CommandRunner::Command given = CommandRunner::Command::InvertorOn;
    int value = 0;
    QVector<CommandRunner::Setting> settings;
};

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

QHash<QString, int> UnitRegisterSource::DefaultRoleLevels()
{
    return {{QStringLiteral("Master"), RegisterMap::Master}, {QStringLiteral("Servicer"), RegisterMap::Servicer}};
}

void UnitRegisterSource::setCommands(CommandRunner *commands, const Completion &completion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands = commands;
    m_completion = completion;
}

void UnitRegisterSource::setRoleLevels(const QHash<QString, int> &levels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_roleLevels = levels;
}

ModbusTcpServer::Answer UnitRegisterSource::write(const ModbusTcpServer::Request &request)
{
    ModbusTcpServer::Answer answer;
    Write write;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_listed.contains(request.unit)) {
            answer.exception = ModbusTcpServer::GatewayTargetFailed;
            return answer;
        }
        // A role the settings do not map, or none, reads only.
        const int level = request.role.isEmpty() ? -1 : m_roleLevels.value(request.role, -1);
        if (!m_commands || !m_completion || level < RegisterMap::Master) {
            answer.exception = ModbusTcpServer::IllegalFunction;
            return answer;
        }
        for (int i = 0; i < request.count; ++i) {
            const RegisterMap::Entry *entry = writableAt(request.first + i);
            if (!entry) {
                answer.exception = ModbusTcpServer::IllegalDataAddress;
                return answer;
            }
            if (entry->writeLevel > level) {
                answer.exception = ModbusTcpServer::IllegalFunction;
                return answer;
            }
        }
    }
    write.id = request.id;
    write.unit = request.unit;
    write.requester.via = CommandRunner::Requester::Via::ModbusTls;
    write.requester.user = request.subject;
    write.requester.peer = request.peer;
    const RegisterMap::Entry &first = *writableAt(request.first);
    if (first.block == RegisterMap::Block::None) {
        // A command register, on its own: 1 to turn the inverter on or off, the test's seconds (0 stops it).
        const int value = request.values.value(0);
        using Command = CommandRunner::Command;
        write.command = true;
        if (request.count != 1 || (first.write == RegisterMap::Write::One && value != 1)
            || (first.key == Keys::StartAccTest && value > 100) || first.key == Keys::ClearLogs) {
            answer.exception = ModbusTcpServer::IllegalDataValue;
            return answer;
        }
        write.given = first.key == Keys::InvertorTurnOn    ? Command::InvertorOn
                      : first.key == Keys::InvertorTurnOff ? Command::InvertorOff
                      : value == 0                         ? Command::StopBatteryTest
                                                           : Command::StartBatteryTest;
        write.value = value;
    } else {
        for (int i = 0; i < request.count; ++i) {
            const RegisterMap::Entry &entry = *writableAt(request.first + i);
            const QVariant value = entry.block == RegisterMap::Block::None ? QVariant()
                                                                           : writtenValue(entry, request.values.at(i));
            if (!value.isValid()) {
                answer.exception = ModbusTcpServer::IllegalDataValue;
                return answer;
            }
            write.settings.append({entry.key, value});
        }
    }
    const QPointer<UnitRegisterSource> self(this);
    QMetaObject::invokeMethod(this, [self, write] {
        if (self)
            self->runWrite(write);
    });
    answer.deferred = true;
    return answer;
}

void UnitRegisterSource::runWrite(const Write &write)
{
    Completion completion;
    CommandRunner *commands = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        completion = m_completion;
        commands = m_commands;
    }
    // Answered once: by the unit taking it or refusing, or by the wait running out (the record still follows it).
    const auto answered = std::make_shared<bool>(false);
    const auto done = [completion, answered, id = write.id](int exception) {
        if (*answered)
            return;
        *answered = true;
        ModbusTcpServer::Answer answer;
        answer.exception = exception;
        completion(id, answer);
    };
    const auto written = [done](bool taken, const QString &) {
        done(taken ? 0 : ModbusTcpServer::ServerDeviceFailure);
    };
    const bool sent = write.command ? commands->run(write.unit, write.given, write.value, write.requester, written)
                                    : commands->write(write.unit, write.settings, write.requester, written);
    if (!sent) {
        // Another command to the unit is under way: one at a time.
        done(ModbusTcpServer::ServerDeviceBusy);
        return;
    }
    QTimer::singleShot(WriteWait, this, [done] { done(ModbusTcpServer::GatewayTargetFailed); });
}

ModbusTcpServer::Answer UnitRegisterSource::answer(const ModbusTcpServer::Request &request)
{
    if (request.function == ModbusUtils::WriteSingleRegister || request.function == WriteMultipleRegisters)
        return write(request);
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
