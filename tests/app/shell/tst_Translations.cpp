#include "records/LogUtils.h"
#include "records/MirroxEnums.h"
#include "shell/Translations.h"
#include "util/AccessUtils.h"

#include <QCoreApplication>
#include <QtTest>

// The catalogues compiled next to the program turn the vocabulary identifiers into words.
class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void englishForLocalesWithoutCatalogue_data();
    void englishForLocalesWithoutCatalogue();
};

void TstTranslations::englishForLocalesWithoutCatalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("en_GB") << "en_GB";
}

void TstTranslations::englishForLocalesWithoutCatalogue()
{
    QFETCH(QString, locale);
    const QStringList loaded = Translations::Install(*QCoreApplication::instance(), locale);
    QCOMPARE(loaded.size(), 2);
    QVERIFY(loaded.first().endsWith(QStringLiteral("MirroxCore_en.qm")));
    QCOMPARE(LogUtils::eventName(4), QStringLiteral("Online"));
    QCOMPARE(LogUtils::eventName(LogUtils::upsAlarmEvent(quint64(1) << 54)), QStringLiteral("Fan fault"));
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 40), QStringLiteral("Battery low prewarning"));
    QCOMPARE(LogUtils::parameterColumnShortName(2), QStringLiteral("Input A, V"));
    QCOMPARE(LogUtils::parameterColumnLongName(11), QStringLiteral("Output frequency, Hz"));
    QCOMPARE(LogUtils::statusName(1), QStringLiteral("Occurred"));
    QCOMPARE(MirroxEnums::stateName(5), QStringLiteral("Battery mode"));
    QCOMPARE(AccessUtils::ToString(AccessLevel::Master), QStringLiteral("Master"));
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_Translations.moc"
