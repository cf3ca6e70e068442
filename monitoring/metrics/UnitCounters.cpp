#include "metrics/UnitCounters.h"

#include "devices/DevicePoller.h"
#include "devices/UnitStatusBoard.h"

UnitCounters::UnitCounters(const UnitStatusBoard *statuses, DevicePoller *poller, QObject *parent)
    : QObject(parent)
    , m_statuses(statuses)
{
    connect(poller, &DevicePoller::pingEnded, this, [this](int address) { ++m_units[address].counts.polls; });
    connect(poller, &DevicePoller::pingFailed, this,
            [this](int address, int reason) { ++m_units[address].counts.failures[reason]; });
    connect(statuses, &UnitStatusBoard::statusUpdated, this, &UnitCounters::onStatus);
}

void UnitCounters::onStatus(int address, const UnitStatus &status)
{
    Unit &unit = m_units[address];
    if (!status.controllerState) {
        // A unit that stops answering: the time until it answers again is not known, and is not counted.
        unit.since.invalidate();
        return;
    }
    const bool onBattery = status.onBattery;
    if (unit.stateKnown && unit.onBattery && unit.since.isValid()) {
        // Time between two readings on battery; a longer silence than the readings are trusted for is not
        // counted as time on battery.
        const qint64 elapsed = unit.since.elapsed();
        if (elapsed <= m_statuses->freshnessWindow())
            unit.counts.secondsOnBattery += elapsed / 1000.0;
    }
    if (unit.stateKnown && onBattery && !unit.onBattery)
        ++unit.counts.transfersToBattery;
    unit.stateKnown = true;
    unit.onBattery = onBattery;
    unit.since.start();
}
