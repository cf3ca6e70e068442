/*
 * Wraps a data unit for Modbus TCP and turns the answer back into a serial-line frame. The reader
 * parses the header, fetches as many bytes as its length field announces, checks that length
 * against the PDU's own, and then converts unit and PDU.
 */
#include "modbus/ModbusTcpFraming.h"

#include "modbus/ModbusUtils.h"
#include "util/Crc.h"

QByteArray ModbusTcpFraming::Request(quint16 transaction, const QByteArray &dataUnit)
{
    QByteArray frame;
    // The seven header bytes count the unit identifier, which dataUnit already brings, so a
    // six-byte unit makes a 12-byte frame.
    frame.reserve(HeaderLength - 1 + dataUnit.size());
    frame.append(char(transaction >> 8)).append(char(transaction & 0xFF));
    frame.append('\0').append('\0');
    frame.append(char(dataUnit.size() >> 8)).append(char(dataUnit.size() & 0xFF));
    // The data unit starts with the device address, which is the unit identifier.
    frame.append(dataUnit);
    return frame;
}

ModbusTcpFraming::Header ModbusTcpFraming::ParseHeader(const QByteArray &bytes)
{
    Header header;
    header.transaction = quint16(ModbusUtils::byteAt(bytes, 0) << 8 | ModbusUtils::byteAt(bytes, 1));
    header.protocol = quint16(ModbusUtils::byteAt(bytes, 2) << 8 | ModbusUtils::byteAt(bytes, 3));
    header.length = quint16(ModbusUtils::byteAt(bytes, 4) << 8 | ModbusUtils::byteAt(bytes, 5));
    header.unit = ModbusUtils::byteAt(bytes, 6);
    return header;
}

int ModbusTcpFraming::ExpectedLength(const QByteArray &pdu)
{
    if (pdu.isEmpty())
        return 0;
    const quint8 function = ModbusUtils::byteAt(pdu, 0);
    if (function & 0x80)
        return 3;
    switch (function) {
    case ModbusUtils::WriteSingleRegister:
        return 6;
    case ModbusUtils::ReadHoldingRegisters:
    case ModbusUtils::ReadInputRegisters:
        // Unit identifier, function code and byte count come before the data, so a byte count of 4
        // gives 7.
        return pdu.size() < 2 ? 0 : 3 + ModbusUtils::byteAt(pdu, 1);
    default:
        return 0;
    }
}

QByteArray ModbusTcpFraming::ToRtu(quint8 unit, const QByteArray &pdu)
{
    const QByteArray frame = char(unit) + pdu;
    return frame + Crc::Calculate(frame, LowByteFirst);
}
