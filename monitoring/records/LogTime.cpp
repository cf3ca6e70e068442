#include "records/LogTime.h"

#include <QDate>
#include <QDateTime>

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

qint64 LogTime::LocalSeconds(qint64 secondsSinceEpoch)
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

namespace {

// The fields written by a pattern: Y the year (four digits), M the month, D the day, h, m, s the time (two each);
// anything else as it stands. Digit by digit, as exports make millions of these texts.
QString compose(const Fields &f, const char *pattern)
{
    // Beyond four digits of year no log time goes (its times are 32-bit); shown as absent rather than cut.
    if (f.year < 0 || f.year > 9999)
        return QString();
    QString text(int(qstrlen(pattern)), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char *p = pattern; *p; ++out) {
        int value = -1;
        int digits = 2;
        switch (*p) {
        case 'Y': value = f.year; digits = 4; break;
        case 'M': value = f.month; break;
        case 'D': value = f.day; break;
        case 'h': value = f.hour; break;
        case 'm': value = f.minute; break;
        case 's': value = f.second; break;
        default: break;
        }
        if (value < 0) {
            *out = QLatin1Char(*p++);
            continue;
        }
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = QLatin1Char(char('0' + value % 10));
            value /= 10;
        }
        out += digits - 1;
        p += digits;
    }
    return text;
}

} // namespace

QString LogTime::Text(qint64 secondsSinceEpoch)
{
    return compose(fieldsOf(LocalSeconds(secondsSinceEpoch)), "DD.MM.YYYY hh:mm:ss");
}

QString LogTime::IsoText(qint64 secondsSinceEpoch)
{
    return compose(fieldsOf(LocalSeconds(secondsSinceEpoch)), "YYYY-MM-DDThh:mm:ss.000");
}
