#pragma once

#include "MirroxCoreGlobal.h"
#include "util/NetEndpoint.h"

#include <QCoreApplication>
#include <QString>

// A non-blocking TCP socket listening on an endpoint, IPv4 or IPv6, for servers that poll their sockets
// themselves.
class MIRROXCORE_EXPORT ListeningSocket
{
    Q_DECLARE_TR_FUNCTIONS(ListeningSocket)

public:
    // The socket in *fd and the port it listens on (the one chosen for port 0); false with the system's reason.
    static bool Open(const NetEndpoint &endpoint, int backlog, int *fd, quint16 *port, QString *error);
};
