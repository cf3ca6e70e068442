#include "SimBattery.h"

#include <algorithm>
#include <cmath>

double SimBattery::fullLoadFactor(double load)
{
    // Peukert: at a tenth of the load a string gives more than ten times the run-time. Below 5 % the law is not
    // followed further (self-discharge and the unit's own draw dominate).
    return std::pow(1.0 / std::clamp(load, 0.05, 1.5), PeukertExponent);
}

double SimBattery::health(double age) const
{
    const double months = age / m_ageing.monthSeconds;
    double capacity = 1.0 - m_ageing.fadePerMonth * months;
    if (m_ageing.cellFailureMonth > 0 && months >= m_ageing.cellFailureMonth)
        capacity -= CellFailureLoss;
    return std::clamp(capacity, 0.02, 1.0);
}

double SimBattery::runtimeMinutes(double age, double load) const
{
    return RatedMinutes * health(age) * m_charge * fullLoadFactor(load);
}

double SimBattery::predictedMinutes(double load) const
{
    return RatedMinutes * m_charge * fullLoadFactor(load);
}

void SimBattery::advance(double elapsed, double age, bool discharging, double load)
{
    const double minutes = elapsed * m_ageing.speed / 60.0;
    if (discharging) {
        // A full string of this health lasts RatedMinutes × health × the load's factor.
        const double lasts = RatedMinutes * health(age) * fullLoadFactor(load);
        m_charge -= minutes / lasts;
    } else {
        m_charge += minutes / RechargeMinutes;
    }
    m_charge = std::clamp(m_charge, 0.0, 1.0);
}

double SimBattery::blockVolts(double age, bool discharging, double load) const
{
    if (!discharging)
        return 13.6;
    // Open-circuit voltage from 11.8 V empty to 12.8 V full, less the drop across an internal resistance that
    // grows as the string wears.
    const double open = 11.8 + 1.0 * m_charge;
    const double drop = 0.9 * std::clamp(load, 0.0, 1.5) / health(age);
    return std::max(10.0, open - drop);
}
