#pragma once

#include "MirroxCoreGlobal.h"

#include <QCoreApplication>
#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QString>

// The server side of TLS for Network UPS Tools clients (STARTTLS): a certificate chain and its private key from
// PEM files, TLS 1.2 or newer with forward-secret suites only. Load() refuses what could not be served, or not
// safely: files that cannot be read, no certificate, a key that is missing, readable by every user, protected by a
// passphrase or not the certificate's own, a certificate out of its validity period. The pair is proved by a handshake with itself on the loopback.
class MIRROXCORE_EXPORT NutTls
{
    Q_DECLARE_TR_FUNCTIONS(NutTls)

public:
    // How long a client may take over its handshake before it is cut off.
    static constexpr int HandshakeTimeout = 10000;

    static bool Load(const QString &certificateFile, const QString &keyFile, QSslConfiguration *configuration,
                     QString *error);

    // TLS 1.3's suites, and TLS 1.2's with ECDHE and AES-GCM or ChaCha20, of those the library has.
    static QList<QSslCipher> ForwardSecretCiphers();

private:
    // Why a handshake with the configuration failed; empty when it succeeded.
    static QString HandshakeProblem(const QSslConfiguration &configuration);
};
