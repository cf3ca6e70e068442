#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

bool openssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                      QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

bool TestCertificates::make(const QString &folder, QString *error)
{
    const QDir dir(folder);
    caFile = dir.filePath(QStringLiteral("ca.pem"));
    certificateFile = dir.filePath(QStringLiteral("server.pem"));
    keyFile = dir.filePath(QStringLiteral("server.key"));
    otherKeyFile = dir.filePath(QStringLiteral("other.key"));
    protectedKeyFile = dir.filePath(QStringLiteral("protected.key"));
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    const QString rsa = QStringLiteral("rsa:2048");
    return openssl(folder,
                   {"req", "-x509", "-newkey", rsa, "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
                    "-subj", "/CN=Vantrel test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"},
                   error)
           && openssl(folder,
                      {"req", "-newkey", rsa, "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=localhost"},
                      error)
           && openssl(folder,
                      {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                       "-out", "server.pem", "-days", "30", "-extfile", "server.ext"},
                      error)
           && openssl(folder, {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "other.key"},
                      error)
           && openssl(folder,
                      {"pkey", "-in", "server.key", "-out", "protected.key", "-aes256", "-passout", "pass:secret"},
                      error);
}

bool TestCertificates::makeClient(const QString &folder, const QString &name, const QString &role, bool foreign,
                                  QString *error)
{
    const QDir dir(folder);
    QFile extensions(dir.filePath(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=clientAuth\n");
    if (!role.isEmpty())
        extensions.write("1.3.6.1.4.1.50316.802.1=ASN1:UTF8String:" + role.toUtf8() + "\n");
    extensions.close();
    const QString rsa = QStringLiteral("rsa:2048");
    const QString ca = foreign ? QStringLiteral("foreign-ca") : QStringLiteral("ca");
    if (foreign && !QFile::exists(dir.filePath(QStringLiteral("foreign-ca.pem")))
        && !openssl(folder,
                    {"req", "-x509", "-newkey", rsa, "-nodes", "-keyout", "foreign-ca.key", "-out", "foreign-ca.pem",
                     "-days", "30", "-subj", "/CN=Another CA", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                    error))
        return false;
    return openssl(folder,
                   {"req", "-newkey", rsa, "-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj",
                    "/CN=" + name},
                   error)
           && openssl(folder,
                      {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                       "-CAcreateserial", "-out", name + ".pem", "-days", "30", "-extfile", name + ".ext"},
                      error);
}
