#pragma once

#include "modbus/ParameterKeys.h"

#include <cstddef>

// The register map: every parameter key's name, register, how it is read, how a value is written and its unit
// of measure, each written once here. Names, encodings, the module's routing, the buffers' offsets and the
// simulator's registers are all derived from this table. Plain C++ for the simulator.
namespace RegisterMap {

// Where a key is read: the presence register, one of the three blocks, one register on its own, or nowhere.
enum class Block { None, Ping, CoreValues, Information, Settings, Single };
// How the register value becomes the parameter's value.
enum class Encoding {
    None,
    // The reply bytes without check bytes.
    Reply,
    U16,
    U16Tenth,
    U16Hundredth,
    S16,
    // The register's low byte, unsigned or signed.
    LowByte,
    LowByteSigned,
    // Four registers, the first most significant.
    U64,
};
// What the register gets for a written value.
enum class Write { No, Integer, Tenths, Hundredths, Truth, One };
// The lowest access level that may write a key from outside the program, as the access levels number them: the
// settings the Settings page shows at master level, the advanced and module ones and the working mode only at
// servicer level.
enum Level : int { Nobody = -1, Master = 1, Servicer = 2 };

struct Entry
{
    unsigned long key;
    // nullptr for a number that is no key.
    const char *name;
    Block block;
    // The first register; 0 for none.
    int address;
    // Function code of a read; 0 when not readable.
    int readFunction;
    Encoding encoding;
    Write write;
    // The unit of measure of the value, as shown after it ("V", "%"); empty for none.
    const char *unit;
    Level writeLevel;
};

struct BlockRange
{
    Block block;
    int functionCode;
    int first;
    int count;
};

constexpr int ReadHolding = 3;
constexpr int ReadInput = 4;

constexpr BlockRange Blocks[] = {
    {Block::CoreValues, ReadInput, 30000, 38},
    {Block::Information, ReadInput, 30080, 11},
    {Block::Settings, ReadHolding, 40000, 28},
};

constexpr Entry Entries[] = {
    {Keys::Ping, "Ping", Block::Ping, 30080, ReadInput, Encoding::Reply, Write::No, "", Nobody},

    {Keys::InVoltageA, "InVoltageA", Block::CoreValues, 30000, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::InVoltageB, "InVoltageB", Block::CoreValues, 30001, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::InVoltageC, "InVoltageC", Block::CoreValues, 30002, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::OutVoltageA, "OutVoltageA", Block::CoreValues, 30010, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::OutVoltageB, "OutVoltageB", Block::CoreValues, 30011, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::OutVoltageC, "OutVoltageC", Block::CoreValues, 30012, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::OutFrequency, "OutFrequency", Block::CoreValues, 30013, ReadInput, Encoding::U16Tenth, Write::No, "Hz", Nobody},
    {Keys::OutLoadA, "OutLoadA", Block::CoreValues, 30020, ReadInput, Encoding::U16, Write::No, "%", Nobody},
    {Keys::OutLoadB, "OutLoadB", Block::CoreValues, 30021, ReadInput, Encoding::U16, Write::No, "%", Nobody},
    {Keys::OutLoadC, "OutLoadC", Block::CoreValues, 30022, ReadInput, Encoding::U16, Write::No, "%", Nobody},
    {Keys::PositiveVoltage, "PositiveVoltage", Block::CoreValues, 30031, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::NegativeVoltage, "NegativeVoltage", Block::CoreValues, 30030, ReadInput, Encoding::U16Tenth, Write::No, "V", Nobody},
    {Keys::ChargeLevel, "ChargeLevel", Block::CoreValues, 30036, ReadInput, Encoding::U16, Write::No, "%", Nobody},
    {Keys::BackupTime, "BackupTime", Block::CoreValues, 30037, ReadInput, Encoding::U16, Write::No, "min", Nobody},

    {Keys::ControllerState, "ControllerState", Block::Information, 30080, ReadInput, Encoding::LowByte, Write::No, "", Nobody},
    {Keys::UpsState, "UpsState", Block::Information, 30081, ReadInput, Encoding::U64, Write::No, "", Nobody},
    {Keys::UpsAlarm, "UpsAlarm", Block::Information, 30085, ReadInput, Encoding::U64, Write::No, "", Nobody},
    {Keys::MonitorState, "MonitorState", Block::Information, 30089, ReadInput, Encoding::U16, Write::No, "", Nobody},
    {Keys::MonitorAlarm, "MonitorAlarm", Block::Information, 30090, ReadInput, Encoding::U16, Write::No, "", Nobody},

    {Keys::SystemVoltage, "SystemVoltage", Block::Settings, 40004, ReadHolding, Encoding::U16, Write::Integer, "V", Master},
    {Keys::ExpectedOutputFrequency, "ExpectedOutputFrequency", Block::Settings, 40005, ReadHolding, Encoding::U16,
     Write::Integer, "Hz", Master},
    {Keys::OutputVoltageDrift, "OutputVoltageDrift", Block::Settings, 40013, ReadHolding, Encoding::U16Tenth,
     Write::Tenths, "", Master},
    {Keys::BatteryCount, "BatteryCount", Block::Settings, 40014, ReadHolding, Encoding::U16, Write::Integer, "", Master},
    {Keys::OneBatteryVoltage, "OneBatteryVoltage", Block::Settings, 40015, ReadHolding, Encoding::U16, Write::Integer,
     "V", Master},
    {Keys::BatteryGroupCount, "BatteryGroupCount", Block::Settings, 40016, ReadHolding, Encoding::U16, Write::Integer,
     "", Master},
    {Keys::BoostChargeVoltage, "BoostChargeVoltage", Block::Settings, 40017, ReadHolding, Encoding::U16Hundredth,
     Write::Hundredths, "V", Master},
    {Keys::CyclicChargeVoltage, "CyclicChargeVoltage", Block::Settings, 40018, ReadHolding, Encoding::U16Hundredth,
     Write::Hundredths, "V", Master},
    {Keys::DeepDischargeVoltage, "DeepDischargeVoltage", Block::Settings, 40019, ReadHolding, Encoding::U16Hundredth,
     Write::Hundredths, "V", Master},
    {Keys::OneBatteryCapacity, "OneBatteryCapacity", Block::Settings, 40020, ReadHolding, Encoding::U16,
     Write::Integer, "", Master},
    {Keys::MaxChargeCurrent, "MaxChargeCurrent", Block::Settings, 40022, ReadHolding, Encoding::U16, Write::Integer,
     "", Master},

    {Keys::WorkingMode, "WorkingMode", Block::Settings, 40003, ReadHolding, Encoding::U16, Write::Integer, "", Servicer},
    {Keys::ParallelId, "ParallelId", Block::Settings, 40001, ReadHolding, Encoding::U16, Write::Integer, "", Servicer},
    {Keys::ParallelUnitCount, "ParallelUnitCount", Block::Settings, 40006, ReadHolding, Encoding::U16, Write::Integer,
     "", Servicer},
    {Keys::ParallelReservation, "ParallelReservation", Block::Settings, 40007, ReadHolding, Encoding::U16,
     Write::Integer, "", Servicer},
    {Keys::BypassFrequencyRange, "BypassFrequencyRange", Block::Settings, 40010, ReadHolding, Encoding::U16,
     Write::Integer, "", Servicer},
    {Keys::BypassVoltageHighLimit, "BypassVoltageHighLimit", Block::Settings, 40011, ReadHolding, Encoding::U16,
     Write::Integer, "", Servicer},
    {Keys::BypassVoltageLowLimit, "BypassVoltageLowLimit", Block::Settings, 40012, ReadHolding, Encoding::S16,
     Write::Integer, "", Servicer},
    {Keys::BoostChargeTimeLeft, "BoostChargeTimeLeft", Block::Settings, 40024, ReadHolding, Encoding::U16,
     Write::Integer, "min", Servicer},
    {Keys::UserSettings, "UserSettings", Block::Settings, 40026, ReadHolding, Encoding::U16, Write::Integer, "", Servicer},

    {Keys::RemoteControl, "RemoteControl", Block::Single, 51201, ReadHolding, Encoding::LowByteSigned, Write::Truth,
     "", Servicer},
    {Keys::DataOfBatteryBy, "DataOfBatteryBy", Block::Single, 51207, ReadHolding, Encoding::LowByteSigned,
     Write::Integer, "", Servicer},
    {Keys::PowerRatingType, "PowerRatingType", Block::Single, 51202, ReadHolding, Encoding::LowByteSigned,
     Write::Integer, "", Servicer},
    {Keys::RectifierElapsedTime, "RectifierElapsedTime", Block::Single, 30042, ReadHolding, Encoding::U16,
     Write::Integer, "", Servicer},
    {Keys::RectifierTimeLimit, "RectifierTimeLimit", Block::Single, 51050, ReadHolding, Encoding::U16, Write::Integer,
     "", Servicer},

    {Keys::EventLog, "EventLog", Block::None, 0, 0, Encoding::None, Write::No, "", Nobody},
    {Keys::ParameterLog, "ParameterLog", Block::None, 0, 0, Encoding::None, Write::No, "", Nobody},
    {Keys::InvertorTurnOn, "InvertorTurnOn", Block::None, 20000, 0, Encoding::None, Write::One, "", Master},
    {Keys::InvertorTurnOff, "InvertorTurnOff", Block::None, 20001, 0, Encoding::None, Write::One, "", Master},
    {Keys::StartAccTest, "StartAccTest", Block::None, 20002, 0, Encoding::None, Write::Integer, "s", Master},
    // No register: the module refuses it; the value is still encoded as given.
    {Keys::ClearLogs, "ClearLogs", Block::None, 0, 0, Encoding::None, Write::Integer, "", Servicer},
};

// The key's entry; nullptr for a number that is no key.
constexpr const Entry *Find(unsigned long key)
{
    for (const Entry &entry : Entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// The key's first register; 0 for a key without one (or no key).
constexpr int RegisterOf(unsigned long key)
{
    const Entry *entry = Find(key);
    return entry ? entry->address : 0;
}

constexpr const BlockRange *RangeOf(Block block)
{
    for (const BlockRange &range : Blocks) {
        if (range.block == block)
            return &range;
    }
    return nullptr;
}

} // namespace RegisterMap
