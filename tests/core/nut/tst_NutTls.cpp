/*
 * Runs one certificate and key pair per row through NutTls::Load and checks either the resulting
 * TLS configuration or the message given for a refusal. Qt Test calls initTestCase first, so the
 * files exist before load_data puts their paths into rows, and load then runs once for each row.
 * The rows share the files in one temporary directory and only read them, so their order does not
 * matter.
 */
#include "nut/NutTls.h"

#include "TestCertificates.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

// Which certificate and key files can serve TLS, and what the operator is told about the others.
class TstNutTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();

private:
    QTemporaryDir m_dir;
    TestCertificates m_files;
};

void TstNutTls::initTestCase()
{
    QString error;
    QVERIFY2(m_files.make(m_dir.path(), &error), qPrintable(error));
    QFile junk(m_dir.filePath(QStringLiteral("junk.pem")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The PEM markers are right but the body is not, so finding the markers alone cannot pass for
    // a certificate. The text is flushed when junk goes out of scope, before any row reads it.
    junk.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    // Copies whose modes the rows need, whatever the umask made of the originals.
    const auto copy = [this](const QString &from, const char *to, QFileDevice::Permissions permissions) {
        const QString path = m_dir.filePath(QLatin1String(to));
        // QFile::copy does not overwrite, so each target name must be new in the directory. The
        // mode is set after the copy because copying brings along the source's mode.
        return QFile::copy(from, path) && QFile::setPermissions(path, permissions);
    };
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Owner-only access leaves the content as the only reason to refuse this file as a key.
    QVERIFY(copy(m_files.certificateFile, "certificate-as-key.pem", owner));
    QVERIFY(copy(m_files.keyFile, "group.key", owner | QFileDevice::ReadGroup));
    QVERIFY(copy(m_files.keyFile, "everyone.key", owner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

void TstNutTls::load_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("problem"); // a part of the sentence; empty when the pair serves
    QTest::newRow("the pair") << m_files.certificateFile << m_files.keyFile << QString();
    QTest::newRow("another key") << m_files.certificateFile << m_files.otherKeyFile << "cannot serve TLS";
    QTest::newRow("key behind a passphrase") << m_files.certificateFile << m_files.protectedKeyFile << "passphrase";
    QTest::newRow("certificate as key") << m_files.certificateFile << m_dir.filePath(QStringLiteral("certificate-as-key.pem"))
                                        << "no PEM private key";
    // Together with the next row this fixes the limit: mode 0640 loads, 0644 is refused.
    QTest::newRow("key readable by its group") << m_files.certificateFile << m_dir.filePath(QStringLiteral("group.key"))
                                               << QString();
    QTest::newRow("key readable by every user") << m_files.certificateFile
                                                << m_dir.filePath(QStringLiteral("everyone.key"))
                                                << "readable by every user";
    QTest::newRow("key as certificate") << m_files.keyFile << m_files.keyFile << "no PEM certificate";
    QTest::newRow("broken certificate") << m_dir.filePath(QStringLiteral("junk.pem")) << m_files.keyFile
                                        << "no PEM certificate";
    QTest::newRow("no certificate file") << m_dir.filePath(QStringLiteral("none.pem")) << m_files.keyFile
                                         << "cannot be read";
    QTest::newRow("no key file") << m_files.certificateFile << m_dir.filePath(QStringLiteral("none.key"))
                                 << "cannot be read";
}

void TstNutTls::load()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, problem);
    QSslConfiguration configuration;
    QString error;
    const bool loaded = NutTls::Load(certificate, key, &configuration, &error);
    // A mismatch returns here, so the else branch never sees an empty problem, which any error
    // text would contain.
    QCOMPARE(loaded, problem.isEmpty());
    if (loaded) {
        QVERIFY(error.isEmpty());
        QCOMPARE(configuration.protocol(), QSsl::TlsV1_2OrLater);
        QCOMPARE(configuration.localCertificate().subjectInfo(QSslCertificate::CommonName),
                 QStringList{QStringLiteral("localhost")});
        QVERIFY(!configuration.privateKey().isNull());
    } else {
        QVERIFY2(error.contains(problem), qPrintable(error));
        // A refused pair must leave the caller's configuration as default-constructed, with no
        // half-applied certificate or protocol.
        QVERIFY(configuration.isNull());
    }
}

QTEST_GUILESS_MAIN(TstNutTls)
#include "tst_NutTls.moc"
