#include "metrics/UnitCounters.h"

#include "devices/DevicePoller.h"
#include "devices/LatestReadings.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"

UnitCounters::UnitCounters(SlotManager *slotManager, DevicePoller *poller, TimeManager *timeManager, QObject *parent)
    : QObject(parent)
    , m_timeManager(timeManager)
{
    connect(poller, &DevicePoller::pingEnded, this, [this](int address) { ++m_units[address].counts.polls; });
    connect(poller, &DevicePoller::pingFailed, this,
            [this](int address, int reason) { ++m_units[address].counts.failures[reason]; });
    slotManager->registerSetterSlot(
        Keys::ControllerState, RegisterType::AnyDevice,
        [this](int address, const QVariant &value) { onState(address, value.toUInt()); },
        // A unit that stops answering: the time until it answers again is not known, and is not counted.
        [this](int address) { m_units[address].since.invalidate(); });
}

void UnitCounters::onState(int address, uint state)
{
    Unit &unit = m_units[address];
    const bool onBattery = (state & 0xFF) == ControllerStates::AccMode;
    if (unit.stateKnown && unit.onBattery && unit.since.isValid()) {
        // Time between two readings on battery; a longer silence than the readings are trusted for is not
        // counted as time on battery.
        const int interval = m_timeManager->interval() > 0 ? m_timeManager->interval() : 1000;
        const qint64 elapsed = unit.since.elapsed();
        if (elapsed <= qint64(LatestReadings::FreshTicks) * interval)
            unit.counts.secondsOnBattery += elapsed / 1000.0;
    }
    if (unit.stateKnown && onBattery && !unit.onBattery)
        ++unit.counts.transfersToBattery;
    unit.stateKnown = true;
    unit.onBattery = onBattery;
    unit.since.start();
}
