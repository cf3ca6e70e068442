#pragma once

#include "battery/DischargeLog.h"

#include <QDate>
#include <QDateTime>
#include <QVector>

#include <optional>

// A battery string's state of health from its discharges: each discharge deep enough gives the capacity it showed
// against the one its unit assumes (the back-up time the unit predicted for a full string at that load, which the
// units compute from the rated capacity), and a straight line through those points over time gives the health
// now, its standard error and the day it is predicted to cross 80 % (IEEE 1188's replacement point).
//
// Why a line: VRLA capacity falls about evenly over a string's service life until late in it, and the few
// discharges a unit sees (outages and monthly tests) support no more than two parameters. Least squares in closed
// form; the error is the regression's standard error of the fit at that time.
class BatteryHealth
{
public:
    // Discharges shallower than this (percent points of charge) say too little of the capacity.
    static constexpr int MinDepth = 20;
    static constexpr int MinDischarges = 2;
    static constexpr double ReplaceBelow = 0.8;

    struct Point
    {
        QDateTime at;
        // Capacity shown, as a share of the rated one.
        double health = 0;
    };
    struct Estimate
    {
        // False until MinDischarges deep discharges since the battery date.
        bool known = false;
        double health = 0;
        double uncertainty = 0;
        // The day the line crosses ReplaceBelow; none while it does not fall.
        std::optional<QDate> replaceBy;
        QVector<Point> points;
    };

    // The capacity one discharge shows; none for one too shallow, incomplete or without the unit's prediction.
    static std::optional<Point> PointOf(const DischargeLog::Record &record);
    // The unit's estimate at now from its records (other units' are left out); only discharges from batteryDate
    // on count, when it is given.
    static Estimate Of(const QVector<DischargeLog::Record> &records, int unit, const QDate &batteryDate,
                       const QDateTime &now);
};
