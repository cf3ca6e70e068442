#pragma once

#include "modbus/RegisterMap.h"

#include <QByteArray>
#include <QVariant>

// Registers, frame pieces and value encodings of the register map.
class ModbusUtils
{
public:
    enum FunctionCode { ReadHoldingRegisters = 3, ReadInputRegisters = 4, WriteSingleRegister = 6 };

    // Register of a writable or single-register key; 0 for any other key.
    static int registerOf(unsigned long key);
    // The integer written for a key; -1 for a key that has no encoding.
    static int encodeValue(unsigned long key, const QVariant &value);
    // The value of registers at offset in bytes, decoded as the encoding says; invalid for one without registers.
    static QVariant decodeValue(RegisterMap::Encoding encoding, const QByteArray &bytes, int offset);

    // The six request bytes: address, function code, register and count or value, high bytes first.
    static QByteArray dataUnit(int address, int functionCode, int firstRegister, int countOrValue);
    // The byte at a position as unsigned, 0 past the end.
    static quint8 byteAt(const QByteArray &bytes, int index);
    static quint16 u16(const QByteArray &bytes, int offset);
    static qint16 s16(const QByteArray &bytes, int offset);
    static quint64 u64(const QByteArray &bytes, int offset);
    // Bytes as lower-case hexadecimal pairs separated by single spaces.
    static QString hex(const QByteArray &bytes);
};
