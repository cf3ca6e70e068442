/*
 * Turns one row of device measurements into its 31-byte file form and back, and either form into
 * the text of a table column. A record is filled by start() and setValue(), which set bits in
 * m_filled until isComplete() holds; toByteArray() gives its bytes and reset() readies it for the
 * next set. FromBytes() rebuilds a whole record, while TextOf() and ValueOf() decode a single
 * field straight from the bytes. The measurement offsets stand in FromBytes(), toByteArray() and
 * the Offsets table, so a change of layout has to be made in all three.
 */
#include "records/ParameterLogRecord.h"

#include "modbus/KeyUtils.h"
#include "records/LogTime.h"
#include "util/Utils.h"

#include <QtEndian>
#include <QtMath>

#include <cmath>

namespace {

// Bits 0 and 1 of m_filled, set together by start(). With the fourteen of bitOf() they make up the
// 0xFFFF that isComplete() waits for.
enum Bits : quint16 {
    DateTimeBit = 0x0001,
    AddressBit = 0x0002,
};

// Bit of the key in `filled`: the fourteen measurement keys take bits 2 to 15 in key order.
quint16 bitOf(unsigned long key)
{
    // InVoltageA gives 1 << 2 = 0x0004. The subtraction is unsigned, so a smaller key would wrap;
    // setValue() returns before this for keys it does not know.
    return quint16(1u << (key - Keys::InVoltageA + 2));
}

// A field of the file that holds no value: what does not fit the unsigned 16 bits (a negative reading, an
// overflow) is stored as this rather than wrapped into a plausible-looking wrong number.
constexpr quint16 Absent = 0xFFFF;

QString oneDecimal(double value)
{
    // An absent field arrives from scaledAt() as NaN and becomes empty text.
    if (qIsNaN(value))
        return QString();
    // Logged values are whole tenths: written digit by digit, as exports make millions of them; anything else
    // as the locale-free number formatting rounds it.
    const double tenths = value * 10;
    // The bound keeps llround() in range and the text at ten digits, a point and a sign at most,
    // well inside the buffer. Infinity fails it and goes to the general formatting.
    if (std::abs(tenths) < 1e9) {
        const qint64 whole = std::llround(tenths);
        // Digits are written only when the tenths give back the very same double: 23.4 does, while
        // 2.25 rounds to 23 tenths, which is 2.3, and is left to the general formatting, as is
        // negative zero.
        if (double(whole) / 10 == value && !(whole == 0 && std::signbit(value))) {
            qint64 magnitude = whole < 0 ? -whole : whole;
            char digits[24];
            char *const end = digits + sizeof digits;
            char *first = end;
            *--first = char('0' + magnitude % 10);
            *--first = '.';
            magnitude /= 10;
            // Filled from the end: 234 tenths write 4, the point, 3, then 2. The loop runs at
            // least once, so 5 tenths come out as 0.5.
            do {
                *--first = char('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude > 0);
            if (whole < 0)
                *--first = '-';
            return QString::fromLatin1(first, int(end - first));
        }
    }
    return QString::number(value, 'f', 1);
}

QString integer(int value)
{
    // Negative is how integerAt() reports an absent field.
    return value < 0 ? QString() : QString::number(value);
}

// High byte first; Absent for what the field cannot hold.
void putInteger(QByteArray &bytes, int offset, qint64 value)
{
    // 65534 is the largest value that can be stored, 65535 being Absent itself. 300 is 0x012C and
    // goes out as 01, 2C.
    const quint16 word = value < 0 || value >= Absent ? Absent : quint16(value);
    bytes[offset] = char(word >> 8);
    bytes[offset + 1] = char(word & 0xFF);
}

// Times ten, rounded with halves upward.
void putScaled(QByteArray &bytes, int offset, double value)
{
    // 230.25 becomes floor(2303.0) = 2303. NaN and infinity are replaced by -1 before the
    // conversion, which is undefined for them, and putInteger() stores that as Absent.
    putInteger(bytes, offset, qIsFinite(value) ? qint64(std::floor(value * 10 + 0.5)) : -1);
}

double scaledAt(const char *bytes, int offset)
{
    const quint16 word = qFromBigEndian<quint16>(bytes + offset);
    return word == Absent ? qQNaN() : word * 0.1;
}

int integerAt(const char *bytes, int offset)
{
    const quint16 word = qFromBigEndian<quint16>(bytes + offset);
    return word == Absent ? -1 : word;
}

} // namespace

ParameterLogRecord::ParameterLogRecord() = default;

QDateTime ParameterLogRecord::dateTime() const
{
    return m_utc ? QDateTime::fromSecsSinceEpoch(m_time, Qt::UTC) : QDateTime::fromSecsSinceEpoch(m_time);
}

// The caller must supply RecordSize readable bytes; no length is checked here. Times read back are
// shown in local time.
ParameterLogRecord ParameterLogRecord::FromBytes(const char *bytes)
{
    ParameterLogRecord record;
    record.m_time = qFromLittleEndian<quint32>(bytes);
    record.m_utc = false;
    record.m_address = quint8(bytes[4]);
    record.m_inVoltageA = scaledAt(bytes, 5);
    record.m_inVoltageB = scaledAt(bytes, 7);
    record.m_inVoltageC = scaledAt(bytes, 9);
    record.m_outVoltageA = scaledAt(bytes, 11);
    record.m_outVoltageB = scaledAt(bytes, 13);
    record.m_outVoltageC = scaledAt(bytes, 15);
    record.m_outLoadA = integerAt(bytes, 17);
    record.m_outLoadB = integerAt(bytes, 19);
    record.m_outLoadC = integerAt(bytes, 21);
    record.m_outFrequency = scaledAt(bytes, 23);
    record.m_positiveVoltage = scaledAt(bytes, 25);
    // The file holds the sum of the two halves, so it is kept whole in the positive one and
    // accVoltage() still gives the right total.
    record.m_negativeVoltage = 0;
    record.m_chargeLevel = integerAt(bytes, 27);
    record.m_backupTime = integerAt(bytes, 29);
    // A record from the file counts as complete even where some of its fields are absent.
    record.m_filled = 0xFFFF;
    return record;
}

qint64 ParameterLogRecord::TimeOf(const char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

// Values already collected are kept, because the two bits are added to m_filled rather than
// replacing it.
void ParameterLogRecord::start(const QDateTime &dateTime, quint8 address)
{
    m_time = dateTime.toSecsSinceEpoch();
    m_utc = false;
    m_address = address;
    m_filled |= DateTimeBit | AddressBit;
    m_started = true;
}

// A key set twice keeps the later value. A variant that does not convert gives 0 and still counts
// as filled.
void ParameterLogRecord::setValue(unsigned long key, const QVariant &value)
{
    switch (key) {
    case Keys::InVoltageA: m_inVoltageA = value.toDouble(); break;
    case Keys::InVoltageB: m_inVoltageB = value.toDouble(); break;
    case Keys::InVoltageC: m_inVoltageC = value.toDouble(); break;
    case Keys::OutVoltageA: m_outVoltageA = value.toDouble(); break;
    case Keys::OutVoltageB: m_outVoltageB = value.toDouble(); break;
    case Keys::OutVoltageC: m_outVoltageC = value.toDouble(); break;
    case Keys::OutFrequency: m_outFrequency = value.toDouble(); break;
    case Keys::OutLoadA: m_outLoadA = value.toInt(); break;
    case Keys::OutLoadB: m_outLoadB = value.toInt(); break;
    case Keys::OutLoadC: m_outLoadC = value.toInt(); break;
    case Keys::PositiveVoltage: m_positiveVoltage = value.toDouble(); break;
    case Keys::NegativeVoltage: m_negativeVoltage = value.toDouble(); break;
    case Keys::ChargeLevel: m_chargeLevel = value.toInt(); break;
    case Keys::BackupTime: m_backupTime = value.toInt(); break;
    default:
        return;
    }
    m_filled |= bitOf(key);
}

// Clears the marks alone: time, address and values keep their old contents until overwritten, so
// they belong to the new set only once isComplete() holds again.
void ParameterLogRecord::reset()
{
    m_filled = 0;
    m_started = false;
}

QString ParameterLogRecord::text(int column) const
{
    switch (column) {
    case 0: return m_utc ? dateTime().toString(Utils::DateTimeFormat) : LogTime::Text(m_time);
    case 1: return QString::number(m_address);
    case 2: return oneDecimal(m_inVoltageA);
    case 3: return oneDecimal(m_inVoltageB);
    case 4: return oneDecimal(m_inVoltageC);
    case 5: return oneDecimal(m_outVoltageA);
    case 6: return oneDecimal(m_outVoltageB);
    case 7: return oneDecimal(m_outVoltageC);
    case 8: return integer(m_outLoadA);
    case 9: return integer(m_outLoadB);
    case 10: return integer(m_outLoadC);
    case 11: return oneDecimal(m_outFrequency);
    case 12: return oneDecimal(accVoltage());
    case 13: return integer(m_chargeLevel);
    case 14: return integer(m_backupTime);
    default: return tr("Unknown");
    }
}

namespace {

// Where each column's field lies in the file form; the battery's two halves are stored as their sum.
constexpr int Offsets[ParameterLogRecord::ColumnCount] = {0, 4, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29};

// These columns are stored unscaled. The list has to agree with the cases of text() and TextOf(),
// or a load of 50 would be shown as 5.0.
bool isWhole(int column)
{
    return (column >= 8 && column <= 10) || column == 13 || column == 14;
}

} // namespace

double ParameterLogRecord::ValueOf(const char *bytes, int column)
{
    // Keeps the index inside Offsets, and leaves out time and address, which are not measurements.
    if (column < 2 || column >= ColumnCount)
        return qQNaN();
    if (isWhole(column)) {
        const int value = integerAt(bytes, Offsets[column]);
        return value < 0 ? qQNaN() : value;
    }
    return scaledAt(bytes, Offsets[column]);
}

QString ParameterLogRecord::TextOf(const char *bytes, int column)
{
    switch (column) {
    case 0: return LogTime::Text(TimeOf(bytes));
    case 1: return QString::number(AddressOf(bytes));
    case 8:
    case 9:
    case 10:
    case 13:
    case 14: return integer(integerAt(bytes, Offsets[column]));
    default:
        if (column > 1 && column < ColumnCount)
            return oneDecimal(scaledAt(bytes, Offsets[column]));
        return tr("Unknown");
    }
}

QByteArray ParameterLogRecord::toByteArray() const
{
    QByteArray bytes(RecordSize, '\0');
    // The file keeps the low 32 bits of the time, lowest byte first: 946684800 is 0x386D4380 and
    // is stored as 80, 43, 6D, 38.
    const auto time = quint32(m_time);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((time >> (8 * i)) & 0xFF);
    bytes[4] = char(m_address);
    putScaled(bytes, 5, m_inVoltageA);
    putScaled(bytes, 7, m_inVoltageB);
    putScaled(bytes, 9, m_inVoltageC);
    putScaled(bytes, 11, m_outVoltageA);
    putScaled(bytes, 13, m_outVoltageB);
    putScaled(bytes, 15, m_outVoltageC);
    putInteger(bytes, 17, m_outLoadA);
    putInteger(bytes, 19, m_outLoadB);
    putInteger(bytes, 21, m_outLoadC);
    putScaled(bytes, 23, m_outFrequency);
    // The halves cannot be told apart again once the record has been through the file.
    putScaled(bytes, 25, accVoltage());
    putInteger(bytes, 27, m_chargeLevel);
    putInteger(bytes, 29, m_backupTime);
    return bytes;
}
