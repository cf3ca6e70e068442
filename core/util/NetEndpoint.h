#pragma once

#include "MirroxCoreGlobal.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>

// An address and port a server listens on, as an operator writes it.
struct MIRROXCORE_EXPORT NetEndpoint
{
    Q_DECLARE_TR_FUNCTIONS(NetEndpoint)

public:
    QHostAddress address;
    quint16 port = 0;

    // "address:port", "[v6 address]:port", or an address alone for defaultPort; false with a reason.
    static bool Parse(const QString &text, quint16 defaultPort, NetEndpoint *endpoint, QString *error);
    // "address:port", with brackets around an IPv6 address.
    static QString Text(const QHostAddress &address, quint16 port);
    QString toString() const { return Text(address, port); }
};
