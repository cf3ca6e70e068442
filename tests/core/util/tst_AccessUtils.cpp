/*
 * Checks what each access level may do, which passwords it accepts and how passwords are kept as
 * digests. AccessUtils holds the two passwords in static members that the tests share and change,
 * so init() sets them again before each test. Tests that need a settings file write config.ini in
 * a temporary folder of their own. They let the IniSettings object go out of scope before reading
 * the file as text, so that its changes are on disk.
 */
#include "util/AccessUtils.h"
#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstAccessUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void levels_data();
    void levels();
    void passwordAccept_data();
    void passwordAccept();
    void missingPasswordLocksLevel();
    void digestsAreSaltedAndVerifiable();
    void damagedDigestsAreRefused_data();
    void damagedDigestsAreRefused();
    void loadReplacesClearTextByDigest();
    void storePasswordKeepsOnlyTheDigest();
    void storePasswordRefusesUserAndEmpty();

private:
    // Made once in initTestCase and used again by init(), which saves a key derivation before
    // every test.
    QString m_masterDigest;
    static QString fileText(const QString &path);
};

void TstAccessUtils::initTestCase()
{
    m_masterDigest = PasswordDigest::Create(QStringLiteral("abcdefgh1234"));
}

void TstAccessUtils::init()
{
    // One password is a digest and the other clear text, so passwordAccept covers both stored
    // forms.
    AccessUtils::MasterPassword = m_masterDigest;
    AccessUtils::ServicerPassword = QStringLiteral("abcdefghij5678");
}

void TstAccessUtils::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("masterOrHigher");
    QTest::addColumn<bool>("servicer");
    QTest::addColumn<QString>("text");
    QTest::newRow("user") << 0 << false << false << QStringLiteral("User");
    QTest::newRow("master") << 1 << true << false << QStringLiteral("Master");
    QTest::newRow("servicer") << 2 << true << true << QStringLiteral("Servicer");
    // A number above Servicer is not a higher level: 3 and 255 have no rights and no name.
    QTest::newRow("three") << 3 << false << false << QStringLiteral("Unknown");
    QTest::newRow("255") << 255 << false << false << QStringLiteral("Unknown");
}

void TstAccessUtils::levels()
{
    QFETCH(int, level);
    QFETCH(bool, masterOrHigher);
    QFETCH(bool, servicer);
    QFETCH(QString, text);
    // The functions take a raw byte or an AccessLevel; both forms must give the same answer, also
    // for values outside the enum.
    const auto byte = static_cast<unsigned char>(level);
    QCOMPARE(AccessUtils::IsMasterOrHigher(byte), masterOrHigher);
    QCOMPARE(AccessUtils::IsMasterOrHigher(static_cast<AccessLevel>(byte)), masterOrHigher);
    QCOMPARE(AccessUtils::IsServicer(byte), servicer);
    QCOMPARE(AccessUtils::IsServicer(static_cast<AccessLevel>(byte)), servicer);
    QCOMPARE(AccessUtils::ToString(byte), text);
    QCOMPARE(AccessUtils::ToString(static_cast<AccessLevel>(byte)), text);
}

void TstAccessUtils::passwordAccept_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The User level needs no password, so whatever is entered is accepted.
    QTest::newRow("user, empty") << 0 << QString() << true;
    QTest::newRow("user, anything") << 0 << QStringLiteral("x") << true;
    QTest::newRow("master, right (digest)") << 1 << QStringLiteral("abcdefgh1234") << true;
    QTest::newRow("master, servicer's") << 1 << QStringLiteral("abcdefghij5678") << false;
    // The comparison is exact: case, a trailing blank or a missing last character is enough to be
    // refused.
    QTest::newRow("master, other case") << 1 << QStringLiteral("ABCDEFGH1234") << false;
    QTest::newRow("master, trailing space") << 1 << QStringLiteral("abcdefgh1234 ") << false;
    QTest::newRow("servicer, right (clear text)") << 2 << QStringLiteral("abcdefghij5678") << true;
    QTest::newRow("servicer, master's") << 2 << QStringLiteral("abcdefgh1234") << false;
    QTest::newRow("servicer, prefix") << 2 << QStringLiteral("abcdefghij567") << false;
    // Refused although the password is the right one for Master, because level 3 has no password
    // to compare with.
    QTest::newRow("unknown level") << 3 << QStringLiteral("abcdefgh1234") << false;
}

void TstAccessUtils::passwordAccept()
{
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QCOMPARE(AccessUtils::PasswordAccept(static_cast<AccessLevel>(level), password), accepted);
}

void TstAccessUtils::missingPasswordLocksLevel()
{
    QTemporaryDir dir;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    // The folder has no file, so loading must also clear the passwords that init() has just set.
    AccessUtils::LoadPasswords(settings);
    QVERIFY(AccessUtils::MasterPassword.isEmpty());
    // No stored password means a locked level, not an open one: an empty entry must not match the
    // empty stored value.
    QVERIFY(!AccessUtils::PasswordAccept(AccessLevel::Master, QString()));
    QVERIFY(!AccessUtils::PasswordAccept(AccessLevel::Master, QStringLiteral("abcdefgh1234")));
    QVERIFY(!AccessUtils::PasswordAccept(AccessLevel::Servicer, QString()));
}

void TstAccessUtils::digestsAreSaltedAndVerifiable()
{
    const QString first = PasswordDigest::Create(QStringLiteral("secret42"));
    const QString second = PasswordDigest::Create(QStringLiteral("secret42"));
    // Each digest gets its own salt, so the same password gives different texts. Stored digests
    // can therefore be checked only with Matches, not by comparing strings.
    QVERIFY(first != second);
    QVERIFY(!first.contains(QStringLiteral("secret42")));
    QVERIFY(first.startsWith(QStringLiteral("pbkdf2-sha256$")));
    QVERIFY(PasswordDigest::IsDigest(first));
    QVERIFY(PasswordDigest::Matches(first, QStringLiteral("secret42")));
    QVERIFY(PasswordDigest::Matches(second, QStringLiteral("secret42")));
    QVERIFY(!PasswordDigest::Matches(first, QStringLiteral("secret43")));
    QVERIFY(!PasswordDigest::IsDigest(QStringLiteral("secret42")));
}

void TstAccessUtils::damagedDigestsAreRefused_data()
{
    const QString digest = PasswordDigest::Create(QStringLiteral("secret42"));
    // The text has four parts joined by $: the scheme, the iteration count, the salt and the key.
    // Each row below changes one of them and keeps the rest.
    const QStringList parts = digest.split(QLatin1Char('$'));
    QTest::addColumn<QString>("stored");
    QString otherKey = parts[3];
    // Picks a letter that surely differs: a key starting with A gets B, any other key gets A.
    otherKey[0] = otherKey[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("key changed") << QStringList({parts[0], parts[1], parts[2], otherKey}).join(QLatin1Char('$'));
    // The key belongs to the original count, so it must not match when another count is given.
    QTest::newRow("fewer iterations") << QStringList({parts[0], QStringLiteral("1000"), parts[2], parts[3]})
                                             .join(QLatin1Char('$'));
    // The key was derived with the old salt and must not match with this one.
    QTest::newRow("salt changed") << QStringList({parts[0], parts[1], QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="),
                                                  parts[3]})
                                         .join(QLatin1Char('$'));
}

void TstAccessUtils::damagedDigestsAreRefused()
{
    QFETCH(QString, stored);
    QVERIFY(!PasswordDigest::Matches(stored, QStringLiteral("secret42")));
}

void TstAccessUtils::loadReplacesClearTextByDigest()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        // The block closes the file, so the text is written out before the settings are read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Access]\nMasterPassword=handwritten12\n");
    }
    {
        // Loading also writes: the clear text in the file is replaced by its digest, which is on
        // disk once this object is destroyed.
        IniSettings settings(dir.path(), QStringLiteral("config.ini"));
        AccessUtils::LoadPasswords(settings);
    }
    QVERIFY(!fileText(path).contains(QStringLiteral("handwritten12")));
    QVERIFY(PasswordDigest::IsDigest(AccessUtils::MasterPassword));
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Master, QStringLiteral("handwritten12")));
    // The file has no servicer entry, so the value from init() is gone.
    QVERIFY(AccessUtils::ServicerPassword.isEmpty());

    // A digest already in place is kept as it is.
    const QString digest = AccessUtils::MasterPassword;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    AccessUtils::LoadPasswords(settings);
    // Equal text proves that the digest was not made again, since a new one would have another
    // salt.
    QCOMPARE(AccessUtils::MasterPassword, digest);
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Master, QStringLiteral("handwritten12")));
}

void TstAccessUtils::storePasswordKeepsOnlyTheDigest()
{
    QTemporaryDir dir;
    {
        IniSettings settings(dir.path(), QStringLiteral("config.ini"));
        QVERIFY(AccessUtils::StorePassword(settings, AccessLevel::Servicer, QStringLiteral("service2026")));
    }
    QVERIFY(!fileText(dir.filePath(QStringLiteral("config.ini"))).contains(QStringLiteral("service2026")));
    // Empties the copy in memory, so the password accepted below can only come from the file.
    AccessUtils::ServicerPassword.clear();
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    AccessUtils::LoadPasswords(settings);
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Servicer, QStringLiteral("service2026")));
    // Storing one level leaves the other alone: Master has no entry in this file and stays locked.
    QVERIFY(!AccessUtils::PasswordAccept(AccessLevel::Master, QStringLiteral("service2026")));
}

void TstAccessUtils::storePasswordRefusesUserAndEmpty()
{
    QTemporaryDir dir;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    // User has no password to store, and an empty one is refused for Master; neither attempt may
    // leave a key in the settings.
    QVERIFY(!AccessUtils::StorePassword(settings, AccessLevel::User, QStringLiteral("x")));
    QVERIFY(!AccessUtils::StorePassword(settings, AccessLevel::Master, QString()));
    QVERIFY(settings.allKeys().isEmpty());
}

QString TstAccessUtils::fileText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QTEST_GUILESS_MAIN(TstAccessUtils)
#include "tst_AccessUtils.moc"
