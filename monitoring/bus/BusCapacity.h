#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class BusSession;
class DevicePoller;
class ModbusModule;

// Whether the listed units fit their bus: each polling round's time against the tick. When a round outlasts the
// tick, or outlasts the freshness window so that readings go stale before they are read again, it says so once,
// with the figures and what would fit, and has the polling read every unit's states and alarms first, so that
// no unit is called down merely because the bus is full. It fits again once a round takes FitShare of the tick.
class BusCapacity : public QObject
{
    Q_OBJECT

public:
    enum class Fit { Fits, OverTick, Stale };
    Q_ENUM(Fit)

    // The share of the tick a round may take to be called fitting again (and what a suggestion aims at).
    static constexpr double FitShare = 0.8;

    // Exchanges of one unit's round: its ping, its states, its measurements.
    static constexpr int ExchangesPerUnit = 3;

    BusCapacity(DevicePoller *poller, const BusSession *bus, const ModbusModule *module, int freshTicks,
                QObject *parent = nullptr);

    Fit fit() const { return m_fit; }
    // The last round's time; while one overruns, what a round takes at the exchange rate of the bus (or its wire
    // time, when longer).
    qint64 roundTime() const { return m_round; }
    int units() const { return m_units; }
    // What is said when the bus stops fitting.
    QString sentence() const;

    // Wire time of one unit's round at baudRate (8N1): its ping, its states and its measurements, with the
    // silence before each frame.
    static double WireMsPerUnit(int baudRate);
    // The slowest common rate above baudRate at which units would fit tickMs, given the time per unit measured at
    // baudRate; 0 when none would.
    static int FittingBaudRate(int units, double msPerUnit, int baudRate, int tickMs);
    // The shortest polling interval in whole seconds a round of roundMs fits.
    static int FittingInterval(qint64 roundMs);

signals:
    void fitChanged(BusCapacity::Fit fit);

private:
    void judge(int units, qint64 msec, bool overrunning);
    void reset();

    DevicePoller *m_poller;
    const BusSession *m_bus;
    const ModbusModule *m_module;
    QElapsedTimer m_clock;
    quint64 m_exchangesBefore = 0;
    qint64 m_before = 0;
    int m_freshTicks;
    Fit m_fit = Fit::Fits;
    qint64 m_round = 0;
    int m_units = 0;
};
