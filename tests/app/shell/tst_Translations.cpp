#include "records/LogUtils.h"
#include "records/MirroxEnums.h"
#include "startup/Translations.h"
#include "util/AccessUtils.h"
#include "ReplacedWords.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Every text of a catalogue, as "context|source", and the texts whose English is still missing.
struct Catalogue
{
    QSet<QString> texts;
    QSet<QString> contexts;
    QStringList unfinished;
    // "context|source" and the English given, for every text that has one (finished or not: both are shipped).
    QVector<QPair<QString, QString>> given;
    // "context" and what an English reader is shown for every text: the English given (each plural form), or
    // else the source.
    QVector<QPair<QString, QString>> shown;
};

Catalogue readCatalogue(const QString &path)
{
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return catalogue;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
            catalogue.contexts.insert(context);
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            catalogue.texts.insert(context + QLatin1Char('|') + source);
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            if (unfinished)
                catalogue.unfinished << context + QLatin1Char('|') + source;
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Plural forms are elements of their own, read here as one text.
            if (!text.trimmed().isEmpty())
                catalogue.given.append({context + QLatin1Char('|') + source, text});
            catalogue.shown.append({context, text.trimmed().isEmpty() ? source : text});
        }
    }
    return catalogue;
}

} // namespace

// The catalogues compiled next to the program turn the vocabulary identifiers into words.
class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void englishForLocalesWithoutCatalogue_data();
    void englishForLocalesWithoutCatalogue();
    void cataloguesHoldEveryText_data();
    void cataloguesHoldEveryText();
    void logPagesSpeakInTheirOwnContext();
    void englishAvoidsReplacedWords_data();
    void englishAvoidsReplacedWords();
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
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 40), QStringLiteral("Battery low pre-warning"));
    QCOMPARE(LogUtils::parameterColumnShortName(2), QStringLiteral("Input A, V"));
    QCOMPARE(LogUtils::parameterColumnLongName(11), QStringLiteral("Output frequency, Hz"));
    QCOMPARE(LogUtils::statusName(1), QStringLiteral("Occurred"));
    QCOMPARE(MirroxEnums::stateName(5), QStringLiteral("Battery mode"));
    QCOMPARE(AccessUtils::ToString(AccessLevel::Master), QStringLiteral("Master"));
}

void TstTranslations::cataloguesHoldEveryText_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("core") << "core" << "MirroxCore_en.ts";
    QTest::newRow("app") << "app" << "MirroxApp_en.ts";
}

// The texts lupdate finds in the sources today are all in the committed catalogue, so none shows untranslated
// in a locale that has one; run scripts/translations when this fails.
void TstTranslations::cataloguesHoldEveryText()
{
    QFETCH(QString, folder);
    QFETCH(QString, catalogue);
    QTemporaryDir dir;
    const QString fresh = dir.filePath(catalogue);
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(VANTREL_SOURCE_DIR));
    lupdate.start(QStringLiteral("lupdate"), {QStringLiteral("-silent"), folder, QStringLiteral("-ts"), fresh});
    QVERIFY2(lupdate.waitForFinished(60000) && lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    const Catalogue found = readCatalogue(fresh);
    const Catalogue committed =
        readCatalogue(QStringLiteral(VANTREL_SOURCE_DIR "/translations/") + catalogue);
    QVERIFY(!found.texts.isEmpty());
    QStringList missing = (found.texts - committed.texts).values();
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the catalogue: ") + missing.join(QStringLiteral("; "))));
    // The identifiers of the vocabularies are no English; each has its words.
    QStringList identifiers;
    for (const QString &text : committed.unfinished) {
        const bool vocabulary =
            text.startsWith(QLatin1String("LogUtils|")) || text.startsWith(QLatin1String("MirroxEnums|"));
        if (vocabulary && !text.endsWith(QLatin1String("|Unknown")))
            identifiers << text;
    }
    QVERIFY2(identifiers.isEmpty(), qPrintable(identifiers.join(QStringLiteral("; "))));
    // What the program fills in shows in the English too: every placeholder of a source is in its translation.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d|n)"));
    QStringList lost;
    for (const auto &text : committed.given) {
        auto found = placeholder.globalMatch(text.first.section(QLatin1Char('|'), 1));
        while (found.hasNext()) {
            const QString mark = found.next().captured();
            if (!text.second.contains(mark)) {
                lost << text.first + QStringLiteral(" → ") + text.second;
                break;
            }
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("placeholders lost: ") + lost.join(QStringLiteral("; "))));
    if (folder == QLatin1String("app")) {
        for (const char *page : {"WdgScheme", "WdgCharts", "WdgControl", "WdgEventLog", "WdgParameterLog", "WdgSettings"})
            QVERIFY2(committed.contexts.contains(QLatin1String(page)), page);
        QVERIFY(!committed.contexts.contains(QStringLiteral("WdgLogBase")));
    }
}

// The common part of the two log pages translates in each page's context.
void TstTranslations::logPagesSpeakInTheirOwnContext()
{
    const Catalogue committed = readCatalogue(QStringLiteral(VANTREL_SOURCE_DIR "/translations/MirroxApp_en.ts"));
    for (const QString &page : {QStringLiteral("WdgEventLog"), QStringLiteral("WdgParameterLog")}) {
        for (const char *text : {"All addresses", "Filters...", "Export to %1 failed: %2", "Exported %n row(s) to %1"})
            QVERIFY2(committed.texts.contains(page + QLatin1Char('|') + QLatin1String(text)),
                     qPrintable(page + QLatin1Char(' ') + QLatin1String(text)));
    }
    Translations::Install(*QCoreApplication::instance(), QStringLiteral("en_US"));
    QCOMPARE(QCoreApplication::translate("WdgEventLog", "Exported %n row(s) to %1", nullptr, 1),
             QStringLiteral("Exported 1 row to %1"));
    QCOMPARE(QCoreApplication::translate("WdgParameterLog", "Exported %n row(s) to %1", nullptr, 3),
             QStringLiteral("Exported 3 rows to %1"));
}

void TstTranslations::englishAvoidsReplacedWords_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("core") << "MirroxCore_en.ts";
    QTest::newRow("app") << "MirroxApp_en.ts";
}

// What an English reader is shown, the catalogue's words or else the source text, holds none of the words the
// review replaced; and the review's words reach the program.
void TstTranslations::englishAvoidsReplacedWords()
{
    QFETCH(QString, catalogue);
    const Catalogue read = readCatalogue(QStringLiteral(VANTREL_SOURCE_DIR "/translations/") + catalogue);
    QStringList found;
    for (const auto &text : read.shown) {
        const QStringList words = ReplacedWords::findIn(text.second);
        if (!words.isEmpty())
            found << QStringLiteral("%1 \"%2\": %3").arg(text.first, text.second, words.join(QLatin1Char(' ')));
    }
    QVERIFY(read.shown.size() > 30);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

    // The check itself finds what it is for.
    QVERIFY(!ReplacedWords::findIn(QStringLiteral("Turn on invertor")).isEmpty());
    QVERIFY(!ReplacedWords::findIn(QStringLiteral("UPS bypass due overload")).isEmpty());
    QVERIFY(ReplacedWords::findIn(QStringLiteral("Bypass due to overload; battery test due")).isEmpty());
    if (catalogue == QLatin1String("MirroxApp_en.ts")) {
        Translations::Install(*QCoreApplication::instance(), QStringLiteral("en_US"));
        QCOMPARE(QCoreApplication::translate("WdgControl", "Turn off invertor"), QStringLiteral("&Turn inverter off"));
        QCOMPARE(LogUtils::parameterColumnLongName(2), QStringLiteral("Input voltage A, V"));
    }
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_Translations.moc"
