#include "UpsUnit.h"

#include "modbus/RegisterBits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// The register of a parameter key, as the program reads and writes it.
constexpr int Reg(unsigned long key)
{
    return RegisterMap::RegisterOf(key);
}

uint16_t tenths(double value)
{
    return uint16_t(std::lround(std::max(0.0, value) * 10));
}

} // namespace

UpsUnit::UpsUnit(int address, const Scenario &scenario, Clock::time_point start)
    : m_address(address)
    , m_scenario(scenario)
    , m_start(start)
    , m_mapping(modbus_mapping_new_start_address(0, 0, 0, 0, HoldingStart, HoldingCount, InputStart, InputCount))
    , m_battery(SimBattery::Ageing{scenario.fadePercentPerMonth / 100.0, scenario.cellFailureMonth,
                                   scenario.monthSeconds, scenario.batterySpeed})
{
    if (!m_mapping)
        throw std::runtime_error("cannot allocate the register map");

    holding(Reg(Keys::ParallelId)) = 1;      // parallel id
    holding(Reg(Keys::WorkingMode)) = 0;      // working mode: single
    holding(Reg(Keys::SystemVoltage)) = 380;    // system voltage
    holding(Reg(Keys::ExpectedOutputFrequency)) = 50;     // expected output frequency
    holding(Reg(Keys::ParallelUnitCount)) = 1;      // parallel unit count
    holding(Reg(Keys::ParallelReservation)) = 0;      // parallel reservation
    holding(Reg(Keys::BypassFrequencyRange)) = 2;      // bypass frequency range
    holding(Reg(Keys::BypassVoltageHighLimit)) = 15;     // bypass voltage high limit
    holding(Reg(Keys::BypassVoltageLowLimit)) = uint16_t(int16_t(-20)); // bypass voltage low limit
    holding(Reg(Keys::OutputVoltageDrift)) = 10;     // output voltage drift 1.0
    holding(Reg(Keys::BatteryCount)) = 32;     // battery count
    holding(Reg(Keys::OneBatteryVoltage)) = 12;     // one battery voltage
    holding(Reg(Keys::BatteryGroupCount)) = 1;      // battery group count
    holding(Reg(Keys::BoostChargeVoltage)) = 235;    // boost charge voltage 2.35
    holding(Reg(Keys::CyclicChargeVoltage)) = 227;    // cyclic charge voltage 2.27
    holding(Reg(Keys::DeepDischargeVoltage)) = 175;    // deep discharge voltage 1.75
    holding(Reg(Keys::OneBatteryCapacity)) = 100;    // one battery capacity
    holding(Reg(Keys::MaxChargeCurrent)) = 10;     // max charge current
    holding(Reg(Keys::BoostChargeTimeLeft)) = 0;      // boost charge time left
    holding(Reg(Keys::UserSettings)) = 0;      // user settings
    holding(Reg(Keys::RectifierElapsedTime)) = 1200;   // rectifier elapsed time
    holding(Reg(Keys::RectifierTimeLimit)) = 8760;   // rectifier time limit
    holding(Reg(Keys::RemoteControl)) = 1;      // remote control
    holding(Reg(Keys::PowerRatingType)) = 3;      // power rating type
    holding(Reg(Keys::DataOfBatteryBy)) = 24;     // data of battery by
    update(start);
}

UpsUnit::~UpsUnit()
{
    modbus_mapping_free(m_mapping);
}

uint16_t &UpsUnit::holding(int registerNumber)
{
    return m_mapping->tab_registers[registerNumber - HoldingStart];
}

uint16_t &UpsUnit::input(int registerNumber)
{
    return m_mapping->tab_input_registers[registerNumber - InputStart];
}

void UpsUnit::setWord64(int firstRegister, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        input(firstRegister + i) = uint16_t(value >> (16 * (3 - i)));
}

bool UpsUnit::mainsFailed(double seconds) const
{
    if (m_scenario.drainAfter > 0 && seconds >= m_scenario.drainAfter)
        return true;
    if (m_scenario.mainsFailurePeriod <= 0)
        return false;
    return (long(seconds) / m_scenario.mainsFailurePeriod) % 2 == 1;
}

void UpsUnit::update(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double elapsed = std::max(0.0, seconds - m_lastSeconds);
    m_lastSeconds = seconds;
    const double phase = m_address * 0.7;
    const bool failed = mainsFailed(seconds);
    if (failed && m_failureStarted < 0)
        m_failureStarted = seconds;
    if (!failed)
        m_failureStarted = -1;
    // Each change of the mains as the bus shows it, for checks that the program logged every one.
    if ((m_scenario.mainsFailurePeriod > 0 || m_scenario.drainAfter > 0) && m_mainsShown != int(failed)) {
        if (m_mainsShown >= 0)
            std::printf("-- unit %d mains %s at %lld\n", m_address, failed ? "failed" : "restored",
                        static_cast<long long>(std::time(nullptr)));
        m_mainsShown = int(failed);
    }
    bool testing = now < m_testUntil;

    // Slow drifts around nominal values, each unit a little different.
    for (int i = 0; i < 3; ++i) {
        const double in = failed ? 0.0 : 230.0 + 3.0 * std::sin(seconds / 40.0 + phase + i * 2.1);
        input(Reg(Keys::InVoltageA) + i) = tenths(in);
        const double out = m_inverterOn ? 230.0 + 0.6 * std::sin(seconds / 25.0 + phase + i) : 0.0;
        input(Reg(Keys::OutVoltageA) + i) = tenths(out);
        input(Reg(Keys::OutLoadA) + i) = m_inverterOn ? uint16_t(38 + 6 * std::sin(seconds / 60.0 + phase + i)) : 0;
    }
    input(Reg(Keys::OutFrequency)) = m_inverterOn ? tenths(50.0 + 0.05 * std::sin(seconds / 30.0)) : 0;

    bool discharging = failed || testing;
    double block = 0;
    if (m_scenario.agingBattery) {
        // The load the string carries: the mean of the phases' shares of full load.
        const double load = (input(Reg(Keys::OutLoadA)) + input(Reg(Keys::OutLoadB)) + input(Reg(Keys::OutLoadC)))
                            / 300.0;
        m_battery.advance(elapsed, seconds, discharging && m_inverterOn, load);
        // An empty string ends a test, and drops the load in an outage until the mains come back.
        if (m_battery.charge() <= 0 && discharging) {
            if (testing)
                m_testUntil = Clock::time_point{};
            else
                m_inverterOn = false;
            testing = false;
            discharging = failed;
        }
        if (!failed && !m_inverterOn && m_battery.charge() <= 0)
            m_inverterOn = true;
        m_charge = 100.0 * m_battery.charge();
        block = m_battery.blockVolts(seconds, discharging && m_inverterOn, load);
        input(Reg(Keys::BackupTime)) = uint16_t(std::lround(m_battery.predictedMinutes(std::max(load, 0.05))));
    } else {
        // A draining unit runs down fast enough for a test to see its battery go low.
        const double dischargeRate = m_scenario.drainAfter > 0 ? double(m_scenario.drainRate) : 1.5;
        m_charge += discharging ? -dischargeRate * elapsed : 0.5 * elapsed;
        m_charge = std::clamp(m_charge, 5.0, 100.0);
        block = holding(Reg(Keys::OneBatteryVoltage)) * (discharging ? 0.95 + 0.05 * m_charge / 100 : 1.13);
        input(Reg(Keys::BackupTime)) = uint16_t(std::lround(m_charge * 0.6));
    }
    // The battery voltage as of one block, in two halves: the program multiplies by the block count.
    input(Reg(Keys::NegativeVoltage)) = tenths(block / 2);
    input(Reg(Keys::PositiveVoltage)) = tenths(block / 2 + 0.05 * std::sin(seconds / 15.0));
    input(Reg(Keys::ChargeLevel)) = uint16_t(std::lround(m_charge));

    using namespace ControllerStates;
    using namespace UpsStatusBits;
    using namespace UpsAlarmBits;
    uint16_t state = Online;
    if (!m_inverterOn)
        state = NoOutput;
    else if (testing)
        state = AccTest;
    else if (failed)
        state = AccMode;
    input(Reg(Keys::ControllerState)) = state;

    uint64_t status = BitMask(OutputSwitch) | BitMask(RectifierStatus) | BitMask(InputSwitch);
    if (m_inverterOn)
        status |= BitMask(UpsSupplyPowerInvertor);
    if (!failed)
        status |= BitMask(InputSupplyPowerMode) | BitMask(InputSupplyPowerStatus);
    if (!discharging && m_charge < 100)
        status |= BitMask(BatteryCharge);
    if (testing)
        status |= BitMask(BatteryTest);
    setWord64(Reg(Keys::UpsState), status);

    uint64_t alarms = 0;
    if (failed) {
        alarms |= BitMask(MainsVoltAbnormal);
        if (seconds - m_failureStarted >= 1.0)
            alarms |= BitMask(BatteryLowPrewarning);
    }
    const bool alarmOn = m_scenario.alarmPeriod > 0 && (long(seconds) / m_scenario.alarmPeriod) % 2 == 1;
    if (alarmOn || m_scenario.fanFault)
        alarms |= BitMask(FanFault);
    setWord64(Reg(Keys::UpsAlarm), alarms);

    input(Reg(Keys::MonitorState)) = uint16_t(BitMask(MonitorStatusBits::BatteryMonitorConnected));
    const bool smog = m_scenario.alarmPeriod > 0 && (long(seconds) / (2 * m_scenario.alarmPeriod)) % 2 == 1;
    input(Reg(Keys::MonitorAlarm)) = smog ? uint16_t(BitMask(MonitorAlarmBits::SmogAlarm)) : 0;
}

bool UpsUnit::covers(int functionCode, int firstRegister, int count) const
{
    // The settings block, and every register read or written on its own.
    const auto holdingKnown = [](int r) {
        const RegisterMap::BlockRange *settings = RegisterMap::RangeOf(RegisterMap::Block::Settings);
        if (r >= settings->first && r < settings->first + settings->count)
            return true;
        for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
            if ((entry.block == RegisterMap::Block::Single || entry.write != RegisterMap::Write::No)
                && entry.address == r)
                return true;
        }
        return false;
    };
    if (count < 1)
        return false;
    for (int r = firstRegister; r < firstRegister + count; ++r) {
        const bool known = functionCode == MODBUS_FC_READ_INPUT_REGISTERS ? (r >= InputStart && r < InputStart + InputCount)
                                                                         : holdingKnown(r);
        if (!known)
            return false;
    }
    return true;
}

void UpsUnit::written(int registerNumber, uint16_t value, Clock::time_point now)
{
    if (registerNumber == Reg(Keys::InvertorTurnOn))
        m_inverterOn = true;
    else if (registerNumber == Reg(Keys::InvertorTurnOff))
        m_inverterOn = false;
    else if (registerNumber == Reg(Keys::StartAccTest))
        m_testUntil = value > 0 ? now + std::chrono::seconds(value) : Clock::time_point{};
    update(now);
}
