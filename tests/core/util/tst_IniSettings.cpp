/*
 * Checks that IniSettings keeps values in an INI file under a group and a key, and that its two
 * constructors, folder plus name or full path, lead to the same file. Values are written through
 * one object and read through another, so they have to pass through the disk.
 */
#include "util/IniSettings.h"

#include <QTemporaryDir>
#include <QtTest>

class TstIniSettings : public QObject
{
    Q_OBJECT

private slots:
    void valuesSurviveReopening();
    void missingKeyGivesDefaultAndKeepsGroup();
    void locationOfBothConstructors();
};

void TstIniSettings::valuesSurviveReopening()
{
    QTemporaryDir dir;
    {
        // The block destroys this object, which writes the file before it is opened again.
        IniSettings settings(dir.path(), QStringLiteral("config.ini"));
        settings.setValue(QStringLiteral("Connection"), QStringLiteral("BaudRateIndex"), 1);
        settings.setValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector"), QStringList{"a", "b"});
    }
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("config.ini"))));
    const IniSettings settings(dir.filePath(QStringLiteral("config.ini")));
    // The default 2 differs from the stored 1, so a failed lookup would show.
    QCOMPARE(settings.getValue(QStringLiteral("Connection"), QStringLiteral("BaudRateIndex"), 2).toInt(), 1);
    QCOMPARE(settings.getValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector")).toStringList(),
             QStringList({"a", "b"}));
    QVERIFY(settings.contains(QStringLiteral("Connection/BaudRateIndex")));
}

void TstIniSettings::missingKeyGivesDefaultAndKeepsGroup()
{
    QTemporaryDir dir;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    settings.beginGroup(QStringLiteral("Outer"));
    QCOMPARE(settings.getValue(QStringLiteral("Connection"), QStringLiteral("BaudRateIndex"), 2).toInt(), 2);
    settings.setValue(QStringLiteral("Access"), QStringLiteral("MasterPassword"), QStringLiteral("x"));
    // setValue uses a group of its own inside the open one and must leave it again, so the caller
    // is still in Outer.
    QCOMPARE(settings.group(), QStringLiteral("Outer"));
    settings.endGroup();
    // The group name is relative to the open group, so the key ends up below Outer.
    QVERIFY(settings.contains(QStringLiteral("Outer/Access/MasterPassword")));
}

void TstIniSettings::locationOfBothConstructors()
{
    const IniSettings byFolder(QStringLiteral("/tmp/somewhere"), QStringLiteral("config.ini"));
    // location() returns what the constructor was given: the folder here, the whole file path for
    // the other form.
    QCOMPARE(byFolder.location(), QStringLiteral("/tmp/somewhere"));
    QCOMPARE(byFolder.fileName(), QStringLiteral("/tmp/somewhere/config.ini"));
    const IniSettings byPath(QStringLiteral("/tmp/other.ini"));
    QCOMPARE(byPath.location(), QStringLiteral("/tmp/other.ini"));
    QCOMPARE(byPath.format(), QSettings::IniFormat);
}

QTEST_GUILESS_MAIN(TstIniSettings)
#include "tst_IniSettings.moc"
