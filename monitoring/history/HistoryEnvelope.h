#pragma once

#include <QMap>
#include <QVector>

class JobControl;
class ParameterLogRecords;

// One measurement of the parameter log over a time range as a picture sees it, one pixel column at a time: for
// each unit the minimum, maximum and mean of the rows the column covers, so that a dip of a single row stays
// visible however wide the range. A unit silent for longer than a gap (program not running, unit not answering)
// and a value that could not be stored break its line instead of joining across.
class HistoryEnvelope
{
public:
    struct Column
    {
        double minimum = 0;
        double maximum = 0;
        double mean = 0;
        // Rows with a value in the column; none: no point there.
        int rows = 0;
        // The line is not drawn from the unit's previous point to this one.
        bool breakBefore = false;
    };

    struct Request
    {
        // Seconds since 1970 UTC, from inclusive, to exclusive.
        qint64 from = 0;
        qint64 to = 0;
        int columns = 0;
        // The parameter log's column of the measurement (2..14).
        int valueColumn = 2;
        QVector<int> addresses;
        // Longest silence of a unit still drawn as a line, in seconds.
        qint64 gap = 0;
    };

    using Units = QMap<int, QVector<Column>>;

    // Reads the records of the range only, telling how far it got in job; false (with out incomplete) when the
    // job was cancelled meanwhile.
    static bool Compute(const ParameterLogRecords &records, const Request &request, Units *out,
                        JobControl *job = nullptr);
    // How far apart a unit's rows usually are near from: the median spacing of the units' rows among the few
    // hundred records there; 0 when there are too few. The log may have been kept at another period than today's.
    static qint64 TypicalInterval(const ParameterLogRecords &records, qint64 from, const QVector<int> &addresses);
    // The pixel column of a time within the range.
    static int ColumnOf(const Request &request, qint64 time);
};
