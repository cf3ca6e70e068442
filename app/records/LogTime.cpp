#include "records/LogTime.h"

#include <QDate>
#include <QDateTime>

#include <cstdio>
#include <limits>

namespace {

constexpr qint64 Bucket = 15 * 60;
constexpr qint64 Day = 24 * 60 * 60;
constexpr qint64 UnixEpochJulianDay = 2440588;

struct Fields
{
    int year, month, day, hour, minute, second;
};

Fields fieldsOf(qint64 local)
{
    qint64 days = local / Day;
    qint64 rest = local % Day;
    if (rest < 0) {
        rest += Day;
        --days;
    }
    const QDate date = QDate::fromJulianDay(UnixEpochJulianDay + days);
    return {date.year(), date.month(), date.day(), int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

} // namespace

qint64 LogTime::localSeconds(qint64 secondsSinceEpoch)
{
    thread_local qint64 cachedBucket = std::numeric_limits<qint64>::min();
    thread_local int cachedOffset = 0;
    const qint64 bucket = secondsSinceEpoch >= 0 ? secondsSinceEpoch / Bucket : (secondsSinceEpoch - Bucket + 1) / Bucket;
    if (bucket != cachedBucket) {
        cachedBucket = bucket;
        cachedOffset = QDateTime::fromSecsSinceEpoch(bucket * Bucket).offsetFromUtc();
    }
    return secondsSinceEpoch + cachedOffset;
}

QString LogTime::Text(qint64 secondsSinceEpoch)
{
    const Fields f = fieldsOf(localSeconds(secondsSinceEpoch));
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute,
                  f.second);
    return QString::fromLatin1(text);
}

QString LogTime::IsoText(qint64 secondsSinceEpoch)
{
    const Fields f = fieldsOf(localSeconds(secondsSinceEpoch));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return QString::fromLatin1(text);
}
