#pragma once

#include "MirroxCoreGlobal.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QString>

// The server side of TLS for Network UPS Tools clients (STARTTLS): a certificate chain and its private key from
// PEM files, TLS 1.2 or newer. Load() refuses what could not be served: files that cannot be read, no
// certificate, a key that is missing, protected by a passphrase or not the certificate's own, a certificate out
// of its validity period. The pair is proved by a handshake with itself on the loopback.
class MIRROXCORE_EXPORT NutTls
{
    Q_DECLARE_TR_FUNCTIONS(NutTls)

public:
    // How long a client may take over its handshake before it is cut off.
    static constexpr int HandshakeTimeout = 10000;

    static bool Load(const QString &certificateFile, const QString &keyFile, QSslConfiguration *configuration,
                     QString *error);

private:
    // Why a handshake with the configuration failed; empty when it succeeded.
    static QString HandshakeProblem(const QSslConfiguration &configuration);
};
