/*
 * Turns seconds since 1970 UTC into local date and time texts without building a QDateTime for
 * each. LocalSeconds adds the zone offset, fieldsOf splits the sum into calendar fields, and
 * putDigits writes these into a string of fixed length. The offset is cached per thread, so no
 * lock is needed.
 */
#include "records/LogTime.h"

#include <QDate>
#include <QDateTime>

#include <limits>

namespace {

// An offset is reused within one such span, which relies on clock changes falling on quarter hours
// of UTC.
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
    // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0 and rest
    // -1, corrected to day -1 and 86399, which is 31.12.1969 23:59:59.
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
    // Rounds down for negative times too: -1 and -900 both give bucket -1, and -901 gives -2.
    const qint64 bucket = secondsSinceEpoch >= 0 ? secondsSinceEpoch / Bucket : (secondsSinceEpoch - Bucket + 1) / Bucket;
    if (bucket != cachedBucket) {
        cachedBucket = bucket;
        cachedOffset = QDateTime::fromSecsSinceEpoch(bucket * Bucket).offsetFromUtc();
    }
    return secondsSinceEpoch + cachedOffset;
}

namespace {

// Writes the number with the given count of digits, zeros in front.
QChar *putDigits(QChar *out, int value, int digits)
{
    // Goes from the last digit to the first; a value with more digits than asked for would lose
    // its leading ones.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + value % 10));
        value /= 10;
    }
    return out + digits;
}

} // namespace

// Both texts are made digit by digit: exports make millions of them.
QString LogTime::Text(qint64 secondsSinceEpoch)
{
    const Fields f = fieldsOf(LocalSeconds(secondsSinceEpoch));
    // putDigits can write neither a sign nor a fifth digit of the year.
    if (f.year < 0 || f.year > 9999)
        return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute, f.second);
    // The string starts uninitialised, so the digits and separators below must fill exactly 19
    // places.
    QString text(19, Qt::Uninitialized);
    QChar *out = text.data();
    out = putDigits(out, f.day, 2);
    *out++ = QLatin1Char('.');
    out = putDigits(out, f.month, 2);
    *out++ = QLatin1Char('.');
    out = putDigits(out, f.year, 4);
    *out++ = QLatin1Char(' ');
    out = putDigits(out, f.hour, 2);
    *out++ = QLatin1Char(':');
    out = putDigits(out, f.minute, 2);
    *out++ = QLatin1Char(':');
    putDigits(out, f.second, 2);
    return text;
}

QString LogTime::IsoText(qint64 secondsSinceEpoch)
{
    const Fields f = fieldsOf(LocalSeconds(secondsSinceEpoch));
    if (f.year < 0 || f.year > 9999)
        return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.000", f.year, f.month, f.day, f.hour, f.minute,
                                 f.second);
    QString text(23, Qt::Uninitialized);
    QChar *out = text.data();
    out = putDigits(out, f.year, 4);
    *out++ = QLatin1Char('-');
    out = putDigits(out, f.month, 2);
    *out++ = QLatin1Char('-');
    out = putDigits(out, f.day, 2);
    *out++ = QLatin1Char('T');
    out = putDigits(out, f.hour, 2);
    *out++ = QLatin1Char(':');
    out = putDigits(out, f.minute, 2);
    *out++ = QLatin1Char(':');
    out = putDigits(out, f.second, 2);
    *out++ = QLatin1Char('.');
    // Times are whole seconds, so the milliseconds are zeros.
    putDigits(out, 0, 3);
    return text;
}
