/*
 * Checks how NutUserSettings turns the [NutServer] group of a settings file into a NutUserList,
 * and how a password gets into that file. Each test works on a config.ini in its own temporary
 * directory, so no state passes from one test to the next. The table-driven test writes a group,
 * loads it and compares users, roles, commands and the number of warnings. The other two follow a
 * password on its way to storage: one given in clear text in the file, one handed to
 * StorePassword, both checked through PasswordDigest::Matches.
 */
#include "nut/NutUserSettings.h"
#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The NUT users as the settings file gives them.
class TstNutUserSettings : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void clearTextIsReplacedByItsDigest();
    void storePassword();
};

void TstNutUserSettings::load_data()
{
    QTest::addColumn<QByteArray>("group");
    // Each expected user is written as name:role:commands, the commands parted by spaces; load()
    // takes the string apart again.
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<int>("warnings");
    // The quotes are part of the ini text. Every row that gives a password uses this one digest,
    // so load() can test each loaded user against "pw".
    const QByteArray digest = "\"" + PasswordDigest::Create(QStringLiteral("pw"), 1000).toLatin1() + "\"";
    QTest::newRow("none") << QByteArray() << QStringList() << 0;
    QTest::newRow("secondary") << "Users\\mon\\Password=" + digest + "\nUsers\\mon\\Upsmon=secondary\n"
                               << QStringList{"mon:secondary:"} << 0;
    QTest::newRow("primary, old name") << "Users\\boss\\Password=" + digest + "\nUsers\\boss\\Upsmon=Master\n"
                                       << QStringList{"boss:primary:"} << 0;
    QTest::newRow("commands") << "Users\\adm\\Password=" + digest
                                     + "\nUsers\\adm\\InstantCommands=load.off, test.battery.start\n"
                              << QStringList{"adm:none:load.off test.battery.start"} << 0;
    QTest::newRow("all commands") << "Users\\adm\\Password=" + digest + "\nUsers\\adm\\InstantCommands=ALL\n"
                                  << QStringList{"adm:none:all"} << 0;
    // Without a password the user is left out of the list, which costs one warning.
    QTest::newRow("no password") << QByteArray("Users\\mon\\Upsmon=secondary\n") << QStringList() << 1;
    // An unknown role costs a warning too, but the user stays, with no role.
    QTest::newRow("bad role") << "Users\\mon\\Password=" + digest + "\nUsers\\mon\\Upsmon=admin\n"
                              << QStringList{"mon:none:"} << 1;
    // %20 is a space as Qt's ini format escapes it in a key; a user with such a name is dropped
    // with a warning.
    QTest::newRow("bad name") << "Users\\a%20b\\Password=" + digest + "\n" << QStringList() << 1;
}

void TstNutUserSettings::load()
{
    QFETCH(QByteArray, group);
    QFETCH(QStringList, users);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[NutServer]\n" + group);
    // Closed before the settings are opened, so that the buffered text is in the file when it is
    // read.
    file.close();
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    QStringList told;
    const NutUserList list = NutUserSettings::Load(settings, &told);
    QCOMPARE(told.size(), warnings);
    QCOMPARE(list.size(), users.size());
    for (const QString &expected : users) {
        // "mon:secondary:" gives "mon", "secondary" and an empty third part, which equals the join
        // of an empty command list.
        const QStringList parts = expected.split(QLatin1Char(':'));
        QVERIFY(list.contains(parts.at(0)));
        const NutUserList::User user = list.user(parts.at(0));
        const QString role = user.role == NutUserList::Role::Primary     ? QStringLiteral("primary")
                             : user.role == NutUserList::Role::Secondary ? QStringLiteral("secondary")
                                                                         : QStringLiteral("none");
        QCOMPARE(role, parts.at(1));
        const QString commands = user.allInstantCommands ? QStringLiteral("all") : user.instantCommands.join(QLatin1Char(' '));
        QCOMPARE(commands, parts.at(2));
        QVERIFY(PasswordDigest::Matches(user.digest, QStringLiteral("pw")));
        // mayRun() has to agree with the user's own fields: true for "all" or for a list that
        // names load.off, false for the rest.
        QCOMPARE(list.mayRun(parts.at(0), QStringLiteral("load.off")),
                 user.allInstantCommands || user.instantCommands.contains(QStringLiteral("load.off")));
    }
    QVERIFY(!list.mayRun(QStringLiteral("nobody"), QStringLiteral("load.off")));
}

void TstNutUserSettings::clearTextIsReplacedByItsDigest()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[NutServer]\nUsers\\mon\\Password=clear words\nUsers\\mon\\Upsmon=secondary\n");
    file.close();
    {
        // The inner scope destroys the settings before the file is read back, so whatever they
        // write at their end is in it by then.
        IniSettings settings(dir.path(), QStringLiteral("config.ini"));
        QStringList told;
        const NutUserList list = NutUserSettings::Load(settings, &told);
        QVERIFY(PasswordDigest::Matches(list.user(QStringLiteral("mon")).digest, QStringLiteral("clear words")));
        // The digest made during the load uses the program's own iteration count, not one taken
        // from the file.
        QCOMPARE(list.digestIterations(), PasswordDigest::Iterations);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.contains("clear words"));
    QVERIFY(stored.contains("pbkdf2-sha256$"));
}

void TstNutUserSettings::storePassword()
{
    QTemporaryDir dir;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    QVERIFY(NutUserSettings::StorePassword(settings, QStringLiteral("ups.mon-1"), QStringLiteral("secret")));
    // A slash in the name and an empty password are both refused; the size of 1 below shows that
    // neither call left a user behind.
    QVERIFY(!NutUserSettings::StorePassword(settings, QStringLiteral("a/b"), QStringLiteral("secret")));
    QVERIFY(!NutUserSettings::StorePassword(settings, QStringLiteral("ok"), QString()));
    QStringList told;
    const NutUserList list = NutUserSettings::Load(settings, &told);
    QCOMPARE(list.size(), 1);
    QVERIFY(PasswordDigest::Matches(list.user(QStringLiteral("ups.mon-1")).digest, QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(TstNutUserSettings)
#include "tst_NutUserSettings.moc"
