#pragma once

#include <QString>

// Local date-time texts of log records, made without a time-zone look-up per row: the offset from UTC is
// looked up once per quarter of an hour (every daylight-saving change falls on one) and kept.
class LogTime
{
public:
    // "dd.MM.yyyy hh:mm:ss"
    static QString Text(qint64 secondsSinceEpoch);
    // "yyyy-MM-ddThh:mm:ss.000", the spreadsheet's form
    static QString IsoText(qint64 secondsSinceEpoch);
    // The local time as seconds since 1970 of local clocks.
    static qint64 LocalSeconds(qint64 secondsSinceEpoch);
};
