/*
 * Turns register-map keys and values into the numbers a request carries, and reply bytes back into
 * values. The map entry found for a key decides the scaling on writing, and the encoding passed in
 * decides it on reading. Registers go high byte first in both directions. byteAt accepts any
 * index, while u16, s16 and u64 need their bytes to be present.
 */
#include "modbus/ModbusUtils.h"

#include "modbus/RegisterMap.h"

#include <QString>

int ModbusUtils::registerOf(unsigned long key)
{
    // Only what is written or read on its own: block keys are reached through their block.
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    // An unknown key and one that is not written on its own both give 0.
    if (!entry || entry->write == RegisterMap::Write::No)
        return 0;
    return entry->address;
}

int ModbusUtils::encodeValue(unsigned long key, const QVariant &value)
{
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    switch (entry ? entry->write : RegisterMap::Write::No) {
    case RegisterMap::Write::Integer:
        return value.toInt();
    case RegisterMap::Write::Tenths:
        return qRound(value.toDouble() * 10);
    case RegisterMap::Write::Hundredths:
        // Rounded because truncation would lose a step: 0.29 * 100 is slightly below 29 in
        // floating point, yet 29 must be sent.
        return qRound(value.toDouble() * 100);
    case RegisterMap::Write::Truth:
        return value.toBool() ? 1 : 0;
    case RegisterMap::Write::One:
        return 1;
    case RegisterMap::Write::No:
        break;
    }
    return -1;
}

QByteArray ModbusUtils::dataUnit(int address, int functionCode, int firstRegister, int countOrValue)
{
    QByteArray unit(6, '\0');
    unit[0] = char(address & 0xFF);
    unit[1] = char(functionCode & 0xFF);
    unit[2] = char((firstRegister >> 8) & 0xFF);
    unit[3] = char(firstRegister & 0xFF);
    // Masking keeps the low 16 bits, so a negative value goes out in two's complement: -5 becomes
    // FF FB.
    unit[4] = char((countOrValue >> 8) & 0xFF);
    unit[5] = char(countOrValue & 0xFF);
    return unit;
}

quint8 ModbusUtils::byteAt(const QByteArray &bytes, int index)
{
    return index >= 0 && index < bytes.size() ? quint8(bytes.at(index)) : 0;
}

quint16 ModbusUtils::u16(const QByteArray &bytes, int offset)
{
    return quint16((quint8(bytes.at(offset)) << 8) | quint8(bytes.at(offset + 1)));
}

qint16 ModbusUtils::s16(const QByteArray &bytes, int offset)
{
    // The same 16 bits read as signed: FF FB is 65531 in u16 and -5 here.
    return qint16(u16(bytes, offset));
}

quint64 ModbusUtils::u64(const QByteArray &bytes, int offset)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QString ModbusUtils::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QVariant ModbusUtils::decodeValue(RegisterMap::Encoding encoding, const QByteArray &bytes, int offset)
{
    using Encoding = RegisterMap::Encoding;
    switch (encoding) {
    case Encoding::U16:
        return int(u16(bytes, offset));
    case Encoding::U16Tenth:
        return u16(bytes, offset) * 0.1;
    case Encoding::U16Hundredth:
        return u16(bytes, offset) * 0.01;
    case Encoding::S16:
        return int(s16(bytes, offset));
    case Encoding::LowByte:
        // The low byte is the second of the register's two, and the high byte is ignored: 01 2C
        // gives 44.
        return int(byteAt(bytes, offset + 1));
    case Encoding::LowByteSigned:
        // The cast to qint8 carries the sign into the int: a low byte of FE gives -2, not 254.
        return int(qint8(byteAt(bytes, offset + 1)));
    case Encoding::U64:
        return QVariant::fromValue<qulonglong>(u64(bytes, offset));
    case Encoding::Reply:
    case Encoding::None:
        break;
    }
    return {};
}
