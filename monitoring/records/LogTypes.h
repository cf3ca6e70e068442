#pragma once

#include <QtGlobal>

// The one-byte event code of an event record: 0..11 controller states, 12..42 UPS status bits, 43..93 UPS
// alarm bits, 94..103 monitor status bits, 104..111 monitor alarm bits, 112..115 the program and its port,
// 116..121 the operator's commands, 122..123 a battery test's end, 124..125 the battery test schedule's, 255 unknown. New codes are only ever appended.
using LogEvent = quint8;

// What happened to the condition of an event. A command's record carries its outcome in the low four bits and
// in the high four who gave it: the access level it was given at, plus one, or a network client's kind.
namespace EventStatus {
enum : quint8 {
    Recover = 0,
    Occur = 1,
    // The condition was there when the program first read the unit, which has no history in the log.
    AtStart = 2,
    CommandSent = 3,
    CommandCarriedOut = 4,
    CommandNotCarriedOut = 5,
    CommandRefused = 6,
};
// In the place of an access level: a client of the Network UPS Tools server, or a client of the Modbus TCP
// server that showed a certificate.
constexpr int NetworkClient = 3;
constexpr int ModbusClient = 4;
// The battery test schedule.
constexpr int Schedule = 5;
constexpr bool isClient(int giver)
{
    return giver == NetworkClient || giver == ModbusClient;
}
constexpr quint8 command(quint8 outcome, int accessLevel)
{
    return quint8(((accessLevel + 1) << 4) | (outcome & 0x0F));
}
constexpr quint8 commandOutcome(quint8 status)
{
    return status & 0x0F;
}
// -1 when the record names no level; NetworkClient for a network client.
constexpr int commandAccessLevel(quint8 status)
{
    return (status >> 4) - 1;
}
// Why a scheduled battery test did not run, as ScheduledTestSkipped's status.
enum class SkipReason : quint8 {
    NotAnswering = 1,
    GroupTesting = 2,
    ChargeUnknown = 3,
    ChargeLow = 4,
    MainsLostRecently = 5,
    Missed = 6,
    CommandBusy = 7,
};
} // namespace EventStatus

namespace LogEvents {
constexpr LogEvent ProgramStarted = 112;
constexpr LogEvent ProgramStopped = 113;
constexpr LogEvent PortLost = 114;
constexpr LogEvent PortRestored = 115;
constexpr LogEvent InvertorTurnedOn = 116;
constexpr LogEvent InvertorTurnedOff = 117;
constexpr LogEvent BatteryTestStarted = 118;
constexpr LogEvent BatteryTestStopped = 119;
constexpr LogEvent WorkingModeSet = 120;
constexpr LogEvent SettingsUploaded = 121;
// A battery test ended by itself: passed, or with an alarm seen while it ran (logged as its own event).
constexpr LogEvent BatteryTestPassed = 122;
constexpr LogEvent BatteryTestFailed = 123;
// A scheduled test not run: the status is the reason (SkipReason).
constexpr LogEvent ScheduledTestSkipped = 124;
// The battery volts fell this far through a test: the status is the drop in whole volts (255: that or more).
constexpr LogEvent BatteryVoltageDrop = 125;
constexpr LogEvent Unknown = 255;
// The address of records that belong to no unit.
constexpr quint8 ProgramAddress = 0;
} // namespace LogEvents
