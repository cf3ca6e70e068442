#pragma once

#include <QString>

// A certificate authority and a server certificate for localhost and 127.0.0.1 signed by it, made with the
// openssl program in a folder, for tests of TLS; also a key that belongs to no certificate, and the server's key
// protected by a passphrase.
struct TestCertificates
{
    // False with the reason in error when openssl is missing or failed.
    bool make(const QString &folder, QString *error);
    // A client certificate "CN=name" signed by the CA (by a CA of its own when foreign), with MODBUS/TCP
    // Security's role extension when role is not empty; after make(). Its files are name.pem and name.key.
    bool makeClient(const QString &folder, const QString &name, const QString &role, bool foreign, QString *error);

    QString caFile;
    QString certificateFile;
    QString keyFile;
    QString otherKeyFile;
    QString protectedKeyFile;
};
