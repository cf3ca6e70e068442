#pragma once

#include <cstdint>

// What the program reads into the words of the information group (Keys::ControllerState to
// Keys::MonitorAlarm): the controller states and the status and alarm bits it acts on, each named once, after
// the vocabulary's identifiers. Plain C++, so that the simulator answers with the same meanings.
namespace ControllerStates {
enum : unsigned {
    Initialization = 0,
    Waiting = 1,
    NoOutput = 2,
    Bypass = 3,
    Online = 4,
    AccMode = 5, // on battery
    AccTest = 6,
    StartInvertor = 7,
    PowerSavingMode = 8,
    EmergencyPowerOff = 9,
    ServiceBypass = 10,
    Error = 11,
    // Not a device's: the program's mark for a device that did not answer.
    NoConnection = 254,
};
}

// Bits of the 64-bit UPS status word (Keys::UpsState).
namespace UpsStatusBits {
enum : int {
    UpsSupplyPowerBypass = 23,
    UpsSupplyPowerInvertor = 24,
    OutputSwitch = 30,
    BatteryCharge = 56,
    BatteryTest = 57,
    InputSupplyPowerMode = 58,
    InputSupplyPowerStatus = 59,
    RectifierStatus = 62,
    InputSwitch = 63,
};
}

// Bits of the 64-bit UPS alarm word (Keys::UpsAlarm).
namespace UpsAlarmBits {
enum : int {
    InvertorFault = 31,
    MainsVoltAbnormal = 38,
    BatteryLowPrewarning = 40,
    FanFault = 54,
    RectifierFault = 63,
};
}

// Bits of the 16-bit monitor status and alarm words (Keys::MonitorState, Keys::MonitorAlarm).
namespace MonitorStatusBits {
enum : int { BatteryMonitorConnected = 9 };
}
namespace MonitorAlarmBits {
enum : int { SmogAlarm = 10 };
}

// The mask of one bit of a status or alarm word.
constexpr std::uint64_t BitMask(int bit)
{
    return std::uint64_t(1) << bit;
}
