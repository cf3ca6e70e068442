#pragma once

#include <QCoreApplication>
#include <QString>

// Where a bus is reached, told by the port name: a serial device path, "tcp://HOST:PORT" for RTU frames passed
// through a TCP connection by a transparent device server, "modbus-tcp://HOST[:PORT]" for a Modbus TCP gateway, or
// "modbus-tls://HOST[:PORT]" for one that speaks MODBUS/TCP Security (a Vantrel service's server among them).
class BusAddress
{
    Q_DECLARE_TR_FUNCTIONS(BusAddress)

public:
    enum class Kind { Serial, RtuOverTcp, ModbusTcp, ModbusTls };

    static constexpr quint16 ModbusTcpPort = 502;
    static constexpr quint16 ModbusTlsPort = 802;

    static BusAddress Parse(const QString &portName);

    Kind kind() const { return m_kind; }
    bool isNetwork() const { return m_kind != Kind::Serial; }
    // Frames with the MBAP header: Modbus TCP, in the clear or in TLS.
    bool isMbap() const { return m_kind == Kind::ModbusTcp || m_kind == Kind::ModbusTls; }
    // A network name lacking its host or port, or with parts a bus address has not; always valid for a path.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString portName() const { return m_portName; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

private:
    Kind m_kind = Kind::Serial;
    QString m_portName;
    QString m_host;
    quint16 m_port = 0;
    QString m_error;
};
