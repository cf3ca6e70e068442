#pragma once

#include "modbus/RegisterMap.h"

#include "SimBattery.h"

#include <modbus.h>

#include <chrono>
#include <cstdint>

// One simulated UPS with its register map: measurements that vary slowly, state and alarm words,
// settings, and command registers whose writes act on the state.
class UpsUnit
{
public:
    using Clock = std::chrono::steady_clock;

    struct Scenario
    {
        int mainsFailurePeriod = 0; // seconds of mains present, then as long failed, in turn; 0: never
        int alarmPeriod = 0;        // seconds an alarm stays, then as long gone; 0: never
        bool fanFault = false;      // a fan fault that stays
        int drainAfter = 0;         // seconds of mains present, then failed for good with a fast discharge; 0: never
        int drainRate = 4;          // percent of charge a second that a drain takes
        // A battery that ages (healthy, fading, cell-failure): run-time by load and capacity, voltage sag.
        bool agingBattery = false;
        double fadePercentPerMonth = 0;
        double cellFailureMonth = 0;
        // Of every unit: real seconds of a simulated month, simulated battery seconds a real second holds.
        double monthSeconds = 30 * 24 * 3600.0;
        double batterySpeed = 1;

        // This scenario with the settings of another one added.
        Scenario merged(const Scenario &other) const
        {
            Scenario result = *this;
            result.mainsFailurePeriod = other.mainsFailurePeriod ? other.mainsFailurePeriod : mainsFailurePeriod;
            result.alarmPeriod = other.alarmPeriod ? other.alarmPeriod : alarmPeriod;
            result.fanFault = fanFault || other.fanFault;
            result.drainAfter = other.drainAfter ? other.drainAfter : drainAfter;
            result.drainRate = other.drainAfter ? other.drainRate : drainRate;
            result.agingBattery = agingBattery || other.agingBattery;
            result.fadePercentPerMonth = other.agingBattery ? other.fadePercentPerMonth : fadePercentPerMonth;
            result.cellFailureMonth = other.agingBattery ? other.cellFailureMonth : cellFailureMonth;
            return result;
        }
    };

    UpsUnit(int address, const Scenario &scenario, Clock::time_point start);
    ~UpsUnit();
    UpsUnit(const UpsUnit &) = delete;
    UpsUnit &operator=(const UpsUnit &) = delete;

    int address() const { return m_address; }
    modbus_mapping_t *mapping() const { return m_mapping; }

    // Brings the input registers up to the given time.
    void update(Clock::time_point now);
    // Whether a request for these registers addresses only registers the unit has.
    bool covers(int functionCode, int firstRegister, int count) const;
    // Called after a register was written through the mapping.
    void written(int registerNumber, uint16_t value, Clock::time_point now);

    // The holding registers from the first command register to the last single one, the input registers of
    // the two input blocks.
    static constexpr int HoldingStart = RegisterMap::RegisterOf(Keys::InvertorTurnOn);
    static constexpr int HoldingCount = RegisterMap::RegisterOf(Keys::DataOfBatteryBy) + 1 - HoldingStart;
    static constexpr int InputStart = RegisterMap::RangeOf(RegisterMap::Block::CoreValues)->first;
    static constexpr int InputCount = RegisterMap::RangeOf(RegisterMap::Block::Information)->first
                                      + RegisterMap::RangeOf(RegisterMap::Block::Information)->count - InputStart;

private:
    uint16_t &holding(int registerNumber);
    uint16_t &input(int registerNumber);
    void setWord64(int firstRegister, uint64_t value);
    bool mainsFailed(double seconds) const;

    int m_address;
    Scenario m_scenario;
    Clock::time_point m_start;
    modbus_mapping_t *m_mapping;
    bool m_inverterOn = true;
    Clock::time_point m_testUntil{};
    double m_charge = 100.0;
    SimBattery m_battery;
    double m_lastSeconds = 0;
    double m_failureStarted = -1;
    int m_mainsShown = -1; // last mains state reported on the output: -1 none yet, 0 present, 1 failed
};
