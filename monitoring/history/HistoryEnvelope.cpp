/*
 * Folds rows of the parameter log into one point per unit and pixel column in a single pass.
 * Compute sets up an entry for each asked address, places the scanned rows by ColumnOf, and turns
 * sums into means only after the scan. The per-unit state carries silences and missing values from
 * one row to the next, so the result depends on the order of the rows. TypicalInterval is a
 * separate, small sample of the same log.
 */
#include "history/HistoryEnvelope.h"

#include "async/JobControl.h"
#include "records/ParameterLogRecord.h"
#include "records/ParameterLogRecords.h"

#include <QHash>

#include <algorithm>
#include <cmath>

qint64 HistoryEnvelope::TypicalInterval(const ParameterLogRecords &records, qint64 from,
                                        const QVector<int> &addresses)
{
    constexpr int Sample = 512;
    int first = records.firstAtOrAfter(from);
    // Near the log's end the sample moves back to stay full: with 1000 records and from falling at
    // 900 it starts at 488.
    first = qMax(0, qMin(first, records.count() - Sample));
    QHash<int, qint64> last;
    QVector<qint64> intervals;
    records.scanRecords(first, first + Sample, [&](int, const char *bytes) {
        const int address = ParameterLogRecord::AddressOf(bytes);
        if (!addresses.contains(address))
            return;
        const qint64 time = ParameterLogRecord::TimeOf(bytes);
        const auto previous = last.constFind(address);
        if (previous != last.constEnd() && time > *previous)
            intervals.append(time - *previous);
        last.insert(address, time);
    });
    if (intervals.size() < 3)
        return 0;
    // Puts only the median in its place, without a full sort; of an even count it is the upper
    // middle: 10, 10, 60, 600 give 60.
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return intervals[intervals.size() / 2];
}

int HistoryEnvelope::ColumnOf(const Request &request, qint64 time)
{
    // Multiplied before dividing, in 64 bits: 600 columns over 3600 seconds put second 3599 in
    // column 599. A time equal to request.to would give 600, one past the last.
    return int((time - request.from) * request.columns / (request.to - request.from));
}

bool HistoryEnvelope::Compute(const ParameterLogRecords &records, const Request &request, Units *out,
                              JobControl *job)
{
    out->clear();
    if (request.columns <= 0 || request.to <= request.from)
        return true;
    // Per unit: its columns' sums, when it last had a row, and whether the next value starts a new line.
    struct Unit
    {
        QVector<Column> columns;
        QVector<double> sums;
        qint64 last = 0;
        bool seen = false;
        bool broken = false;
    };
    QHash<int, Unit> units;
    for (int address : request.addresses) {
        Unit &unit = units[address];
        unit.columns.resize(request.columns);
        unit.sums.resize(request.columns);
    }
    const int first = records.firstAtOrAfter(request.from);
    const int last = records.firstAtOrAfter(request.to);
    if (job)
        job->setTotal(last - first);
    bool cancelled = false;
    int visited = 0;
    records.scanRecords(first, last, [&](int, const char *bytes) {
        if (cancelled)
            return;
        // Every 65536 rows, of whatever unit, progress is told and a cancel is looked for; after
        // one the remaining rows are passed over.
        if (job && (++visited & 0xFFFF) == 0) {
            job->setDone(visited);
            cancelled = job->isCancelled();
        }
        const auto found = units.find(ParameterLogRecord::AddressOf(bytes));
        if (found == units.end())
            return;
        const qint64 time = ParameterLogRecord::TimeOf(bytes);
        if (time < request.from || time >= request.to)
            return;
        Unit &unit = found.value();
        const bool silent = unit.seen && time - unit.last > request.gap;
        unit.seen = true;
        unit.last = time;
        const double value = ParameterLogRecord::ValueOf(bytes, request.valueColumn);
        if (std::isnan(value)) {
            // The unit's last time has already moved on, so a silence that ends in a row without a
            // value is remembered here for the next value.
            unit.broken = true;
            return;
        }
        const int index = ColumnOf(request, time);
        Column &column = unit.columns[index];
        if (column.rows == 0) {
            column.minimum = column.maximum = value;
            column.breakBefore = unit.broken || silent;
        } else {
            column.minimum = qMin(column.minimum, value);
            column.maximum = qMax(column.maximum, value);
        }
        unit.sums[index] += value;
        ++column.rows;
        unit.broken = false;
    });
    // Asked once more, as a range under 65536 rows never reaches the check in the scan.
    if (cancelled || (job && job->isCancelled()))
        return false;
    if (job)
        job->setDone(last - first);
    for (auto unit = units.begin(); unit != units.end(); ++unit) {
        QVector<Column> &columns = unit.value().columns;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].rows > 0)
                columns[i].mean = unit.value().sums[i] / columns[i].rows;
        }
        out->insert(unit.key(), columns);
    }
    return true;
}
