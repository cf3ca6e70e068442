#include "UpsUnit.h"

#include "modbus/RegisterBits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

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
{
    if (!m_mapping)
        throw std::runtime_error("cannot allocate the register map");

    holding(40001) = 1;      // parallel id
    holding(40003) = 0;      // working mode: single
    holding(40004) = 380;    // system voltage
    holding(40005) = 50;     // expected output frequency
    holding(40006) = 1;      // parallel unit count
    holding(40007) = 0;      // parallel reservation
    holding(40010) = 2;      // bypass frequency range
    holding(40011) = 15;     // bypass voltage high limit
    holding(40012) = uint16_t(int16_t(-20)); // bypass voltage low limit
    holding(40013) = 10;     // output voltage drift 1.0
    holding(40014) = 32;     // battery count
    holding(40015) = 12;     // one battery voltage
    holding(40016) = 1;      // battery group count
    holding(40017) = 235;    // boost charge voltage 2.35
    holding(40018) = 227;    // cyclic charge voltage 2.27
    holding(40019) = 175;    // deep discharge voltage 1.75
    holding(40020) = 100;    // one battery capacity
    holding(40022) = 10;     // max charge current
    holding(40024) = 0;      // boost charge time left
    holding(40026) = 0;      // user settings
    holding(30042) = 1200;   // rectifier elapsed time
    holding(51050) = 8760;   // rectifier time limit
    holding(51201) = 1;      // remote control
    holding(51202) = 3;      // power rating type
    holding(51207) = 24;     // data of battery by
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
    const bool testing = now < m_testUntil;

    // Slow drifts around nominal values, each unit a little different.
    for (int i = 0; i < 3; ++i) {
        const double in = failed ? 0.0 : 230.0 + 3.0 * std::sin(seconds / 40.0 + phase + i * 2.1);
        input(30000 + i) = tenths(in);
        const double out = m_inverterOn ? 230.0 + 0.6 * std::sin(seconds / 25.0 + phase + i) : 0.0;
        input(30010 + i) = tenths(out);
        input(30020 + i) = m_inverterOn ? uint16_t(38 + 6 * std::sin(seconds / 60.0 + phase + i)) : 0;
    }
    input(30013) = m_inverterOn ? tenths(50.0 + 0.05 * std::sin(seconds / 30.0)) : 0;

    const bool discharging = failed || testing;
    // A draining unit runs down fast enough for a test to see its battery go low.
    const double dischargeRate = m_scenario.drainAfter > 0 ? double(m_scenario.drainRate) : 1.5;
    m_charge += discharging ? -dischargeRate * elapsed : 0.5 * elapsed;
    m_charge = std::clamp(m_charge, 5.0, 100.0);
    // The battery voltage as of one block, in two halves: the program multiplies by the block count.
    const double block = holding(40015) * (discharging ? 0.95 + 0.05 * m_charge / 100 : 1.13);
    input(30030) = tenths(block / 2);
    input(30031) = tenths(block / 2 + 0.05 * std::sin(seconds / 15.0));
    input(30036) = uint16_t(std::lround(m_charge));
    input(30037) = uint16_t(std::lround(m_charge * 0.6));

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
    input(30080) = state;

    uint64_t status = BitMask(OutputSwitch) | BitMask(RectifierStatus) | BitMask(InputSwitch);
    if (m_inverterOn)
        status |= BitMask(UpsSupplyPowerInvertor);
    if (!failed)
        status |= BitMask(InputSupplyPowerMode) | BitMask(InputSupplyPowerStatus);
    if (!discharging && m_charge < 100)
        status |= BitMask(BatteryCharge);
    if (testing)
        status |= BitMask(BatteryTest);
    setWord64(30081, status);

    uint64_t alarms = 0;
    if (failed) {
        alarms |= BitMask(MainsVoltAbnormal);
        if (seconds - m_failureStarted >= 1.0)
            alarms |= BitMask(BatteryLowPrewarning);
    }
    const bool alarmOn = m_scenario.alarmPeriod > 0 && (long(seconds) / m_scenario.alarmPeriod) % 2 == 1;
    if (alarmOn || m_scenario.fanFault)
        alarms |= BitMask(FanFault);
    setWord64(30085, alarms);

    input(30089) = uint16_t(BitMask(MonitorStatusBits::BatteryMonitorConnected));
    const bool smog = m_scenario.alarmPeriod > 0 && (long(seconds) / (2 * m_scenario.alarmPeriod)) % 2 == 1;
    input(30090) = smog ? uint16_t(BitMask(MonitorAlarmBits::SmogAlarm)) : 0;
}

bool UpsUnit::covers(int functionCode, int firstRegister, int count) const
{
    const auto holdingKnown = [](int r) {
        return (r >= 40000 && r <= 40027) || (r >= 20000 && r <= 20002) || r == 30042 || r == 51050 || r == 51201
               || r == 51202 || r == 51207;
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
    switch (registerNumber) {
    case 20000:
        m_inverterOn = true;
        break;
    case 20001:
        m_inverterOn = false;
        break;
    case 20002:
        m_testUntil = value > 0 ? now + std::chrono::seconds(value) : Clock::time_point{};
        break;
    default:
        break;
    }
    update(now);
}
