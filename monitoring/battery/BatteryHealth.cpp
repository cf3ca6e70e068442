#include "battery/BatteryHealth.h"

#include <algorithm>
#include <cmath>

std::optional<BatteryHealth::Point> BatteryHealth::PointOf(const DischargeLog::Record &record)
{
    const std::optional<int> depth = record.depth();
    if (!record.complete || !depth || *depth < MinDepth || !record.predicted || *record.predicted <= 0)
        return std::nullopt;
    const DischargeLog::Sample &first = record.samples.first();
    if (!first.charge || *first.charge <= 0)
        return std::nullopt;
    // The charge is read less often than the state, and in whole percent: a reading repeats the last value. Each
    // value is taken at the time it first appeared, and the rate of discharge is the slope of a line through
    // those, which neither the repeats nor the reading's edges bend.
    QVector<QPair<double, double>> changes;
    for (const DischargeLog::Sample &sample : record.samples) {
        if (sample.charge && (changes.isEmpty() || *sample.charge != changes.last().second))
            changes.append({sample.seconds, double(*sample.charge)});
    }
    if (changes.size() < 3)
        return std::nullopt;
    double mt = 0, mc = 0;
    for (const auto &change : changes) {
        mt += change.first;
        mc += change.second;
    }
    mt /= changes.size();
    mc /= changes.size();
    double stt = 0, stc = 0;
    for (const auto &change : changes) {
        stt += (change.first - mt) * (change.first - mt);
        stc += (change.first - mt) * (change.second - mc);
    }
    if (stt <= 0 || stc >= 0)
        return std::nullopt;
    const double percentPerMinute = -stc / stt * 60.0;
    // The minutes a full string would have lasted at this rate, against those the unit promised for one.
    const double fullLasts = 100.0 / percentPerMinute;
    // What the unit promised for a full string: its back-up time is proportional to the charge at a load, and both
    // are whole numbers, so the factor is fitted through the origin over each distinct pair it told (the fuller
    // ones, rounded least, weigh most). The prediction at the start stands in when the samples hold none.
    double sumMc = 0;
    double sumCc = 0;
    std::optional<QPair<int, int>> lastPair;
    for (const DischargeLog::Sample &sample : record.samples) {
        if (!sample.charge || !sample.minutesLeft || *sample.charge < 5)
            continue;
        const QPair<int, int> pair(*sample.charge, *sample.minutesLeft);
        if (lastPair && *lastPair == pair)
            continue;
        lastPair = pair;
        sumMc += double(*sample.minutesLeft) * *sample.charge;
        sumCc += double(*sample.charge) * *sample.charge;
    }
    const double fullPromised = sumCc > 0 ? sumMc / sumCc * 100.0 : *record.predicted * 100.0 / *first.charge;
    if (fullPromised <= 0)
        return std::nullopt;
    return Point{record.start, fullLasts / fullPromised};
}

BatteryHealth::Estimate BatteryHealth::Of(const QVector<DischargeLog::Record> &records, int unit,
                                         const QDate &batteryDate, const QDateTime &now)
{
    Estimate estimate;
    for (const DischargeLog::Record &record : records) {
        if (record.unit != unit || (batteryDate.isValid() && record.start.date() < batteryDate))
            continue;
        if (const std::optional<Point> point = PointOf(record))
            estimate.points.append(*point);
    }
    const int n = estimate.points.size();
    if (n < MinDischarges)
        return estimate;
    // Days since the first point, for numbers of a sensible size.
    const QDateTime origin = estimate.points.first().at;
    const auto days = [&origin](const QDateTime &at) { return origin.secsTo(at) / 86400.0; };
    double sx = 0, sy = 0;
    for (const Point &point : estimate.points) {
        sx += days(point.at);
        sy += point.health;
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxx = 0, sxy = 0;
    for (const Point &point : estimate.points) {
        const double dx = days(point.at) - mx;
        sxx += dx * dx;
        sxy += dx * (point.health - my);
    }
    // Discharges all on one day: a level, no slope.
    const double slope = sxx > 0 ? sxy / sxx : 0;
    const double intercept = my - slope * mx;
    const double x = days(now);
    estimate.known = true;
    estimate.health = std::clamp(intercept + slope * x, 0.0, 1.5);
    double residuals = 0;
    for (const Point &point : estimate.points) {
        const double r = point.health - (intercept + slope * days(point.at));
        residuals += r * r;
    }
    // With two points the line fits exactly: the spread of the points themselves bounds the error instead.
    const double variance = n > 2 ? residuals / (n - 2) : [&] {
        double spread = 0;
        for (const Point &point : estimate.points)
            spread += (point.health - my) * (point.health - my);
        return spread / (n - 1);
    }();
    const double leverage = 1.0 / n + (sxx > 0 ? (x - mx) * (x - mx) / sxx : 0);
    estimate.uncertainty = std::sqrt(variance * leverage);
    if (slope < 0) {
        const double crossing = (ReplaceBelow - intercept) / slope;
        estimate.replaceBy = origin.addSecs(qint64(crossing * 86400)).date();
    }
    return estimate;
}
