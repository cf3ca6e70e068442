#pragma once

// The battery string of a simulated unit as it ages: a capacity that fades month by month (and may lose a cell at
// once), a run-time that follows the load by Peukert's law, a charge that falls through a discharge and comes back
// on mains, and a block voltage that sags under load, the more as the string weakens. Plain C++, for the
// simulator.
class SimBattery
{
public:
    struct Ageing
    {
        // Capacity lost each simulated month, as a fraction of the rated capacity.
        double fadePerMonth = 0;
        // After this many simulated months a cell fails and takes CellFailureLoss of the capacity; 0: never.
        double cellFailureMonth = 0;
        // Real seconds a simulated month lasts (ageing accelerated for tests).
        double monthSeconds = 30 * 24 * 3600.0;
        // Simulated seconds of discharge and recharge a real second holds (1: in real time).
        double speed = 1;
    };

    // Run-time at full load with the rated capacity, in minutes; Peukert's exponent of a VRLA string.
    static constexpr double RatedMinutes = 10.0;
    static constexpr double PeukertExponent = 1.2;
    static constexpr double CellFailureLoss = 0.3;
    // A discharged string recharges in this many minutes.
    static constexpr double RechargeMinutes = 480.0;

    explicit SimBattery(const Ageing &ageing) : m_ageing(ageing) {}

    // Moves on by elapsed real seconds (age seconds since the unit started), discharging at load (the share of
    // full load) or charging.
    void advance(double elapsed, double age, bool discharging, double load);

    // Capacity as a share of the rated one at this age (real seconds since start).
    double health(double age) const;
    // Charge left, 0 to 1.
    double charge() const { return m_charge; }
    // Minutes the string still gives at this load: the truth.
    double runtimeMinutes(double age, double load) const;
    // What the unit itself predicts: it assumes the rated capacity, so it over-estimates a worn string.
    double predictedMinutes(double load) const;
    // Volts of one 12 V block, at rest on float or under this load.
    double blockVolts(double age, bool discharging, double load) const;

private:
    static double fullLoadFactor(double load);

    Ageing m_ageing;
    double m_charge = 1.0;
};
