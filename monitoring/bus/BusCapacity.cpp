#include "bus/BusCapacity.h"

#include "bus/BusSession.h"
#include "devices/DevicePoller.h"
#include "modbus/BusAddress.h"
#include "modbus/ExchangeTimes.h"
#include "modbus/ModbusModule.h"
#include "modbus/ModbusWorker.h"
#include "modbus/RegisterMap.h"

#include <cmath>

namespace {

// Request: address, function, first, count, check; reply: address, function, byte count, data, check.
int exchangeBytes(int registers)
{
    return 8 + 5 + 2 * registers;
}

int blockCount(RegisterMap::Block block)
{
    for (const RegisterMap::BlockRange &range : RegisterMap::Blocks) {
        if (range.block == block)
            return range.count;
    }
    return 0;
}

} // namespace

BusCapacity::BusCapacity(DevicePoller *poller, const BusSession *bus, const ModbusModule *module, int freshTicks,
                         QObject *parent)
    : QObject(parent)
    , m_poller(poller)
    , m_bus(bus)
    , m_module(module)
    , m_freshTicks(freshTicks)
{
    m_clock.start();
    connect(poller, &DevicePoller::roundEnded, this, [this](int units, qint64 msec) { judge(units, msec, false); });
    connect(poller, &DevicePoller::roundOverran, this, [this](int units, qint64 msec) { judge(units, msec, true); });
    connect(bus, &BusSession::closed, this, &BusCapacity::reset);
    connect(bus, &BusSession::opened, this, &BusCapacity::reset);
}

double BusCapacity::WireMsPerUnit(int baudRate)
{
    const int bytes = exchangeBytes(1) + exchangeBytes(blockCount(RegisterMap::Block::Information))
                      + exchangeBytes(blockCount(RegisterMap::Block::CoreValues));
    const double silences = 6 * ModbusWorker::InterFrameSilence(baudRate) / 1e6;
    return bytes * 10 * 1000.0 / std::max(baudRate, 1) + silences;
}

int BusCapacity::FittingBaudRate(int units, double msPerUnit, int baudRate, int tickMs)
{
    // What does not go with the rate (the units' turnaround, the system's delays) stays as measured.
    const double overhead = std::max(0.0, msPerUnit - WireMsPerUnit(baudRate));
    for (int rate : {19200, 38400, 57600, 115200}) {
        if (rate > baudRate && units * (WireMsPerUnit(rate) + overhead) <= FitShare * tickMs)
            return rate;
    }
    return 0;
}

int BusCapacity::FittingInterval(qint64 roundMs)
{
    return int(std::ceil(roundMs / FitShare / 1000.0));
}

void BusCapacity::reset()
{
    m_poller->setStatesFirst(false);
    m_round = 0;
    m_units = 0;
    m_exchangesBefore = m_module->exchangeTimes().snapshot().count;
    m_before = m_clock.elapsed();
    if (m_fit != Fit::Fits) {
        m_fit = Fit::Fits;
        emit fitChanged(m_fit);
    }
}

void BusCapacity::judge(int units, qint64 msec, bool overrunning)
{
    const int tick = m_bus->pollingInterval();
    if (tick <= 0 || units <= 0)
        return;
    const quint64 exchanges = m_module->exchangeTimes().snapshot().count;
    const qint64 now = m_clock.elapsed();
    if (overrunning) {
        // The round is not over: what one takes at the rate the bus has been going since the last word.
        const double perMs = double(exchanges - m_exchangesBefore) / std::max<qint64>(1, now - m_before);
        if (perMs > 0)
            msec = std::max(msec, qint64(units * ExchangesPerUnit / perMs));
        if (!BusAddress::Parse(m_bus->portName()).isMbap())
            msec = std::max(msec, qint64(units * WireMsPerUnit(m_bus->baudRate())));
    }
    m_exchangesBefore = exchanges;
    m_before = now;
    m_units = units;
    m_round = msec;
    Fit fit = msec > qint64(m_freshTicks) * tick ? Fit::Stale : msec > tick ? Fit::OverTick : Fit::Fits;
    // An overrun tells how long the round has lasted so far, not how long it takes: it never makes a fit better.
    if (overrunning && fit < m_fit)
        fit = m_fit;
    // Back only with room to spare, so that a round near the tick is not told again at every other one.
    if (fit == Fit::Fits && m_fit != Fit::Fits && msec > FitShare * tick)
        fit = m_fit;
    // A round read states first is quicker than one that is not: a full bus stays full until a round fits well.
    if (fit == Fit::OverTick && m_fit == Fit::Stale && !overrunning)
        fit = Fit::Stale;
    if (fit == m_fit)
        return;
    m_fit = fit;
    m_poller->setStatesFirst(fit != Fit::Fits);
    emit fitChanged(fit);
}

QString BusCapacity::sentence() const
{
    const int tick = m_bus->pollingInterval();
    if (m_fit == Fit::Fits)
        return tr("The units on %1 fit the polling interval again: a round takes %2 s")
            .arg(m_bus->portName())
            .arg(m_round / 1000.0, 0, 'f', 1);
    QString text = m_fit == Fit::Stale
                       ? tr("The bus %1 is full: %2 units take %3 s a round, longer than readings stay fresh (%4 s); "
                            "states and alarms are read first, measurements as time allows and missing while stale")
                       : tr("The bus %1 is full: %2 units take %3 s a round, longer than the %4 s polling "
                            "interval; states and alarms are read first");
    text = text.arg(m_bus->portName())
               .arg(m_units)
               .arg(m_round / 1000.0, 0, 'f', 1)
               .arg(QString::number(m_fit == Fit::Stale ? m_freshTicks * tick / 1000.0 : tick / 1000.0));
    const int interval = FittingInterval(m_round);
    const bool serialLine = !BusAddress::Parse(m_bus->portName()).isMbap();
    const int rate = serialLine ? FittingBaudRate(m_units, double(m_round) / m_units, m_bus->baudRate(), tick) : 0;
    if (rate > 0)
        text += tr(". %1 Bd or a polling interval of %2 s would fit").arg(rate).arg(interval);
    else
        text += tr(". A polling interval of %1 s, or fewer units on this bus, would fit").arg(interval);
    return text;
}
