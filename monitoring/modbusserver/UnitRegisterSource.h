#pragma once

#include "modbus/ModbusTcpServer.h"

#include <QByteArray>
#include <QObject>
#include <QHash>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

class CommandRunner;
class ConnectionHub;
class DeviceModel;
class ModbusModule;
class TimeManager;

// One bus's listed units as the Modbus TCP server serves them, unit identifier = address, registers as the
// register map has them. The blocks polling reads are answered from their last read while it is fresh (no
// exchange of their own); the settings block and the single registers are read on demand through the module's
// queue, with the buffers' freshness, so that the bus keeps one master. A unit not listed, silent or stale answers
// exception 0x0B, a register outside the served blocks 0x02.
//
// Writes come only from clients with a certificate: its role, mapped to an access level, must be one that may
// write every register asked for (the register map's write level), or the write is refused with exception 1.
// Each goes through the command runner, recorded with the certificate's subject, and is answered once the unit
// took it (deferred, so that other clients are served meanwhile).
class UnitRegisterSource : public QObject
{
    Q_OBJECT

public:
    // The longest a request waits for a block read on demand.
    static constexpr int OnDemandWait = 3000;
    // The longest a write waits for the unit to take it.
    static constexpr int WriteWait = 5000;
    using Completion = std::function<void(quint64 id, const ModbusTcpServer::Answer &answer)>;

    UnitRegisterSource(ConnectionHub *hub, ModbusModule *module, DeviceModel *devices, const TimeManager *timeManager,
                       QObject *parent = nullptr);

    // On the server's thread.
    ModbusTcpServer::Answer answer(const ModbusTcpServer::Request &request);

    // Writes are refused with exception 1 until both are set; completion delivers their deferred answers.
    void setCommands(CommandRunner *commands, const Completion &completion);
    // The access level (as AccessLevel numbers it) each certificate role gives; roles not listed may only read.
    void setRoleLevels(const QHash<QString, int> &levels);
    static QHash<QString, int> DefaultRoleLevels();

private:
    using Clock = std::chrono::steady_clock;
    struct Copy
    {
        QByteArray registers;
        Clock::time_point at;
    };
    // (address, function code, first register) of a block.
    using BlockId = std::tuple<int, int, int>;

    void onBlockRead(int address, int functionCode, int firstRegister, const QByteArray &registers);
    void refreshListed();
    // On the owner's thread: a read of the key's block or register through the module's queue.
    void readOnDemand(int address, unsigned long key);
    ModbusTcpServer::Answer write(const ModbusTcpServer::Request &request);
    // On the owner's thread.
    struct Write;
    void runWrite(const Write &write);

    ConnectionHub *m_hub;
    DeviceModel *m_devices;
    const TimeManager *m_timeManager;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<BlockId, Copy> m_copies;
    QSet<int> m_listed;
    // Reads on demand that failed, by address: a waiting request gives up at the next.
    std::map<int, quint64> m_failures;
    // How old a polled block may be: the freshness window of the units' statuses.
    std::atomic<int> m_maxAge;
    CommandRunner *m_commands = nullptr;
    Completion m_completion;
    QHash<QString, int> m_roleLevels;
};
