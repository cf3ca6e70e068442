#include "modbus/BusAddress.h"

#include <QUrl>

namespace {

const QString RtuOverTcpScheme = QStringLiteral("tcp");
const QString ModbusTcpScheme = QStringLiteral("modbus-tcp");
const QString ModbusTlsScheme = QStringLiteral("modbus-tls");

} // namespace

BusAddress BusAddress::Parse(const QString &portName)
{
    BusAddress address;
    address.m_portName = portName.trimmed();
    const int schemeEnd = address.m_portName.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return address;
    const QString scheme = address.m_portName.left(schemeEnd).toLower();
    if (scheme == RtuOverTcpScheme)
        address.m_kind = Kind::RtuOverTcp;
    else if (scheme == ModbusTcpScheme)
        address.m_kind = Kind::ModbusTcp;
    else if (scheme == ModbusTlsScheme)
        address.m_kind = Kind::ModbusTls;
    else {
        address.m_error = tr("\"%1\" is not a port name: use a device path, tcp://HOST:PORT, "
                             "modbus-tcp://HOST[:PORT] or modbus-tls://HOST[:PORT].")
                              .arg(address.m_portName);
        return address;
    }
    const QUrl url(address.m_portName, QUrl::StrictMode);
    const int port = url.port(address.m_kind == Kind::ModbusTcp   ? ModbusTcpPort
                              : address.m_kind == Kind::ModbusTls ? ModbusTlsPort
                                                                  : -1);
    const bool bare = url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"))
                      && !url.hasQuery() && !url.hasFragment();
    if (!url.isValid() || url.host().isEmpty() || port <= 0 || !bare) {
        address.m_error = address.m_kind == Kind::ModbusTcp
                              ? tr("\"%1\" is not a Modbus TCP address: use modbus-tcp://HOST[:PORT].")
                                    .arg(address.m_portName)
                          : address.m_kind == Kind::ModbusTls
                              ? tr("\"%1\" is not a Modbus TLS address: use modbus-tls://HOST[:PORT].")
                                    .arg(address.m_portName)
                              : tr("\"%1\" is not an address of RTU over TCP: use tcp://HOST:PORT.")
                                    .arg(address.m_portName);
        return address;
    }
    address.m_host = url.host();
    address.m_port = quint16(port);
    return address;
}
