#include "util/NetEndpoint.h"

bool NetEndpoint::Parse(const QString &text, quint16 defaultPort, NetEndpoint *endpoint, QString *error)
{
    const QString trimmed = text.trimmed();
    QString host = trimmed;
    QString port;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const int close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0) {
            *error = tr("\"%1\" has no closing bracket.").arg(text);
            return false;
        }
        host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                *error = tr("\"%1\" is not an address and port.").arg(text);
                return false;
            }
            port = rest.mid(1);
        }
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        host = trimmed.section(QLatin1Char(':'), 0, 0);
        port = trimmed.section(QLatin1Char(':'), 1);
    }
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (!address.setAddress(host)) {
        *error = tr("\"%1\" is not an IP address.").arg(host);
        return false;
    }
    quint16 number = defaultPort;
    if (!port.isNull()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value > 65535) {
            *error = tr("\"%1\" is not a port number.").arg(port);
            return false;
        }
        number = quint16(value);
    }
    endpoint->address = address;
    endpoint->port = number;
    return true;
}

QString NetEndpoint::Text(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
