#include "nut/NutTls.h"

#include "nut/NutListener.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <thread>

bool NutTls::Load(const QString &certificateFile, const QString &keyFile, QSslConfiguration *configuration,
                  QString *error)
{
    if (!QSslSocket::supportsSsl()) {
        *error = tr("TLS is not available: the system's TLS library (OpenSSL) could not be loaded.");
        return false;
    }
    QFile certificates(certificateFile);
    if (!certificates.open(QIODevice::ReadOnly)) {
        *error = tr("The certificate file %1 cannot be read: %2").arg(certificateFile, certificates.errorString());
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificates.readAll(), QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = tr("The certificate file %1 holds no PEM certificate.").arg(certificateFile);
        return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QSslCertificate &certificate = chain.first();
    if (certificate.expiryDate() < now || certificate.effectiveDate() > now) {
        *error = tr("The certificate in %1 is valid from %2 to %3 only.")
                     .arg(certificateFile, certificate.effectiveDate().toString(Qt::ISODate),
                          certificate.expiryDate().toString(Qt::ISODate));
        return false;
    }
    // A key others may read is no secret any more; refused before it is used.
    if (QFile::permissions(keyFile) & QFileDevice::ReadOther) {
        *error = tr("The key file %1 is readable by every user; make it readable by this program's user only "
                    "(chmod 600 or 640).")
                     .arg(keyFile);
        return false;
    }
    QFile keyText(keyFile);
    if (!keyText.open(QIODevice::ReadOnly)) {
        *error = tr("The key file %1 cannot be read: %2").arg(keyFile, keyText.errorString());
        return false;
    }
    const QByteArray pem = keyText.readAll();
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *error = pem.contains("ENCRYPTED")
                     ? tr("The key in %1 is protected by a passphrase; store it without one, readable by this "
                          "program's user only.")
                           .arg(keyFile)
                     : tr("The key file %1 holds no PEM private key.").arg(keyFile);
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setCiphers(ForwardSecretCiphers());
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for certificates: they log in with a name and password, inside the TLS.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    const QString problem = HandshakeProblem(tls);
    if (!problem.isEmpty()) {
        *error = tr("The certificate %1 and the key %2 cannot serve TLS: %3").arg(certificateFile, keyFile, problem);
        return false;
    }
    *configuration = tls;
    return true;
}

QList<QSslCipher> NutTls::ForwardSecretCiphers()
{
    QList<QSslCipher> kept;
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
        const QString name = cipher.name();
        // TLS 1.3's suites are all forward secret and authenticated; before it, ECDHE with an AEAD only.
        const bool tls13 = name.startsWith(QLatin1String("TLS_"));
        const bool aead = name.contains(QLatin1String("GCM")) || name.contains(QLatin1String("CHACHA20"));
        if (tls13 || (name.startsWith(QLatin1String("ECDHE-")) && aead))
            kept << cipher;
    }
    return kept;
}

QString NutTls::HandshakeProblem(const QSslConfiguration &configuration)
{
    // In a thread of its own, with its own event loop, so that the caller's loop is not entered again; a standard
    // thread, whose join ThreadSanitizer sees.
    QString problem;
    std::thread thread([&problem, configuration] {
        QEventLoop loop;
        NutListener listener;
        listener.setTlsCapable(true);
        if (!listener.listen(QHostAddress::LocalHost, 0)) {
            problem = listener.errorString();
            return;
        }
        const auto fail = [&problem, &loop](const QString &why) {
            if (problem.isEmpty())
                problem = why;
            loop.quit();
        };
        QObject::connect(&listener, &QTcpServer::newConnection, &loop, [&] {
            auto *server = static_cast<QSslSocket *>(listener.nextPendingConnection());
            server->setSslConfiguration(configuration);
            QObject::connect(server, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), &loop,
                             [fail](const QList<QSslError> &errors) { fail(errors.value(0).errorString()); });
            QObject::connect(server, &QAbstractSocket::errorOccurred, &loop,
                             [fail, server] { fail(server->errorString()); });
            server->startServerEncryption();
        });
        QSslSocket client;
        client.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.setProtocol(QSsl::TlsV1_2OrLater);
        QObject::connect(&client, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QObject::connect(&client, &QAbstractSocket::errorOccurred, &loop,
                         [fail, &client] { fail(client.errorString()); });
        QTimer::singleShot(5000, &loop, [fail] { fail(NutTls::tr("no handshake within 5 s")); });
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
        loop.exec();
        if (problem.isEmpty() && !client.isEncrypted())
            problem = NutTls::tr("the handshake did not end");
    });
    thread.join();
    return problem;
}
