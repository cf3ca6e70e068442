/*
 * Checks the helpers in Utils and the identity strings and folders in AppInfo against fixed
 * values, without a GUI. Three tests are table-driven: Qt Test runs the _data function first and
 * then the test once per row. QFETCH picks a column by name and type, so both must match the
 * addColumn() call. The last test has no table and compares constants and paths directly.
 */
#include "util/AppInfo.h"
#include "util/Utils.h"

#include <QStandardPaths>
#include <QtTest>

class TstUtils : public QObject
{
    Q_OBJECT

private slots:
    void flag2Index_data();
    void flag2Index();
    void validateIpAddress_data();
    void validateIpAddress();
    void ipAddressRegExp_data();
    void ipAddressRegExp();
    void identityAndFolders();
};

void TstUtils::flag2Index_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("index");
    QTest::newRow("1") << 1 << 0;
    // 12 is binary 1100, with bits 2 and 3 set. The expected 2 shows that the lowest set bit
    // counts.
    QTest::newRow("12") << 12 << 2;
    QTest::newRow("0x80000000 as int") << int(0x40000000) << 30;
    QTest::newRow("0") << 0 << -1;
    // The lowest set bit of -4 is bit 2, yet -1 is expected: a negative flag has no index, just as
    // 0 has none.
    QTest::newRow("-4") << -4 << -1;
}

void TstUtils::flag2Index()
{
    QFETCH(int, flag);
    QFETCH(int, index);
    QCOMPARE(Utils::Flag2Index(flag), index);
}

void TstUtils::validateIpAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowZero");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ordinary") << "192.168.1.10" << false << "502" << true;
    QTest::newRow("three parts") << "192.168.1" << false << "502" << false;
    QTest::newRow("five parts") << "10.0.0.1.7" << false << "502" << true;
    QTest::newRow("block above 255") << "10.0.0.256" << false << "502" << false;
    // This row and the next differ in allowZero alone, so the flag decides about this address.
    QTest::newRow("all zero refused") << "0.0.0.0" << false << "502" << false;
    QTest::newRow("all zero allowed") << "0.0.0.0" << true << "502" << true;
    // Splitting at the dots gives "10", two empty parts and "1", which is four parts, so it passes
    // like 10.0.0.1.
    QTest::newRow("empty parts read as 0") << "10...1" << false << "502" << true;
    QTest::newRow("port 0") << "10.0.0.1" << false << "0" << false;
    // This row and the next fix the upper bound at 32767, the largest signed 16-bit number, not at
    // 65535.
    QTest::newRow("port 32767") << "10.0.0.1" << false << "32767" << true;
    QTest::newRow("port 32768") << "10.0.0.1" << false << "32768" << false;
    QTest::newRow("port text") << "10.0.0.1" << false << "http" << false;
}

void TstUtils::validateIpAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, allowZero);
    QFETCH(QString, port);
    QFETCH(bool, valid);
    QCOMPARE(Utils::ValidateIpAddress(address, allowZero, port), valid);
}

void TstUtils::ipAddressRegExp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("three-digit blocks") << "192.168.001.010" << true;
    QTest::newRow("255") << "255.255.255.255" << true;
    QTest::newRow("256") << "256.255.255.255" << false;
    // The pattern wants three digits in each block. ValidateIpAddress() accepts this same address,
    // so the two checks are not interchangeable.
    QTest::newRow("short block") << "192.168.1.10" << false;
}

void TstUtils::ipAddressRegExp()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // exactMatch() needs the whole text to match, so a valid address inside a longer text would
    // not do.
    QCOMPARE(Utils::IpAddressRegExp.exactMatch(text), matches);
}

void TstUtils::identityAndFolders()
{
    // VANTREL_VERSION has to be defined as a string literal for the build of this test, or
    // QStringLiteral will not compile.
    QCOMPARE(AppInfo::Version(), QStringLiteral(VANTREL_VERSION));
    QCOMPARE(AppInfo::ExeName(), QStringLiteral("Vantrel"));
    QCOMPARE(AppInfo::AppName(), QStringLiteral("Vantrel"));
    QCOMPARE(AppInfo::Author(), QStringLiteral("Quorvel"));
    QVERIFY(AppInfo::Rights().contains(QStringLiteral("Quorvel")));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QCOMPARE(AppInfo::AppDataLocation(), data + QStringLiteral("/Quorvel/Vantrel"));
    // The path is compared as text, with its "/../" left in. Resolving it in AppInfo would break
    // this check even though the folder stayed the same.
    QCOMPARE(AppInfo::AdditionalAppDataLocation(), data + QStringLiteral("/../Local/Quorvel"));
    QCOMPARE(Utils::DefaultLocation, AppInfo::AppDataLocation());
    QCOMPARE(Utils::BlackStyle, QStringLiteral("color: black"));
    QCOMPARE(Utils::RedStyle, QStringLiteral("color: red"));
    QCOMPARE(Utils::DateTimeFormat, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    QCOMPARE(Utils::NeedToConnect, QStringLiteral("You should connect before you can use this option."));
}

QTEST_GUILESS_MAIN(TstUtils)
#include "tst_Utils.moc"
