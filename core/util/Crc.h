#pragma once

#include "MirroxCoreGlobal.h"

#include <QByteArray>

enum CrcEndianess { HighByteFirst = 0, LowByteFirst = 1 };

// CRC-16/MODBUS, the check value closing every Modbus RTU frame.
class MIRROXCORE_EXPORT Crc
{
public:
    static QByteArray Calculate(const QByteArray &data, CrcEndianess order);
    static bool Check(const QByteArray &data, const QByteArray &expected, CrcEndianess order);
    static bool Check(const QByteArray &frame, CrcEndianess order);
};
