#include "util/Crc.h"

namespace {

quint16 crc16(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

} // namespace

QByteArray Crc::Calculate(const QByteArray &data, CrcEndianess order)
{
    if (data.isEmpty())
        return QByteArray(2, '\0');
    const quint16 crc = crc16(data);
    const char high = static_cast<char>(crc >> 8);
    const char low = static_cast<char>(crc & 0xFF);
    QByteArray bytes(2, '\0');
    bytes[0] = order == HighByteFirst ? high : low;
    bytes[1] = order == HighByteFirst ? low : high;
    return bytes;
}

bool Crc::Check(const QByteArray &data, const QByteArray &expected, CrcEndianess order)
{
    if (expected.size() < 2)
        return false;
    const QByteArray actual = Calculate(data, order);
    return actual[0] == expected[0] && actual[1] == expected[1];
}

bool Crc::Check(const QByteArray &frame, CrcEndianess order)
{
    if (frame.size() < 2)
        return false;
    return Calculate(frame.left(frame.size() - 2), order) == frame.right(2);
}
