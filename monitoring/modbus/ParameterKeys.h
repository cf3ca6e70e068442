#pragma once

// Parameter keys: a group number plus an index from 1 in the low byte. Plain C++, so that the simulator names
// the registers with the program's own keys.
namespace Keys {
enum : unsigned long {
    PingGroup = 0x100,
    Ping = 0x101,

    CoreGroup = 0x200,
    InVoltageA = 0x201,
    InVoltageB,
    InVoltageC,
    OutVoltageA,
    OutVoltageB,
    OutVoltageC,
    OutFrequency,
    OutLoadA,
    OutLoadB,
    OutLoadC,
    PositiveVoltage,
    NegativeVoltage,
    ChargeLevel,
    BackupTime,

    InformationGroup = 0x400,
    ControllerState = 0x401,
    UpsState,
    UpsAlarm,
    MonitorState,
    MonitorAlarm,

    SystemSettingsGroup = 0x800,
    SystemVoltage = 0x801,
    ExpectedOutputFrequency,
    OutputVoltageDrift,
    BatteryCount,
    OneBatteryVoltage,
    BatteryGroupCount,
    BoostChargeVoltage,
    CyclicChargeVoltage,
    DeepDischargeVoltage,
    OneBatteryCapacity,
    MaxChargeCurrent,

    ModeSettingsGroup = 0x1000,
    WorkingMode = 0x1001,
    ParallelId,
    ParallelUnitCount,
    ParallelReservation,
    BypassFrequencyRange,
    BypassVoltageHighLimit,
    BypassVoltageLowLimit,
    BoostChargeTimeLeft,
    UserSettings,

    SingleGroup = 0x2000,
    RemoteControl = 0x2001,
    DataOfBatteryBy,
    PowerRatingType,
    RectifierElapsedTime,
    RectifierTimeLimit,

    CommandGroup = 0x1000000,
    EventLog = 0x1000001,
    ParameterLog,
    InvertorTurnOn,
    InvertorTurnOff,
    StartAccTest,
    ClearLogs,
};
}
