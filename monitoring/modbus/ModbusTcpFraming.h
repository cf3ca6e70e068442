#pragma once

#include <QByteArray>
#include <QtGlobal>

// The Modbus TCP application header (MBAP) around the request and reply bytes: transaction identifier,
// protocol identifier (always 0), the length of what follows and the unit identifier. Replies are handed on
// in the serial-line form, check bytes added, so that one evaluation judges the replies of every transport.
class ModbusTcpFraming
{
public:
    static constexpr int HeaderLength = 7;
    // The longest a Modbus PDU may be, and so the largest length field (unit identifier and PDU).
    static constexpr int LongestPdu = 253;

    struct Header
    {
        quint16 transaction = 0;
        quint16 protocol = 0;
        quint16 length = 0;
        quint8 unit = 0;
        // The protocol identifier is Modbus's and the length leaves room for a function code.
        bool isSound() const { return protocol == 0 && length >= 2 && length <= LongestPdu + 1; }
    };

    // The request as sent: the header, then the data unit (address as unit identifier, then the PDU).
    static QByteArray Request(quint16 transaction, const QByteArray &dataUnit);
    // The header at the start of bytes (at least HeaderLength of them).
    static Header ParseHeader(const QByteArray &bytes);
    // The length field a reply PDU calls for (unit identifier included), from its function code and byte
    // count; 0 for a PDU whose length cannot be told.
    static int ExpectedLength(const QByteArray &pdu);
    // Unit identifier and PDU as a serial-line frame, check bytes appended.
    static QByteArray ToRtu(quint8 unit, const QByteArray &pdu);
};
