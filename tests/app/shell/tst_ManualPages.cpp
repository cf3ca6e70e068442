// The manual pages against the programs: every option that --help lists is in the page and the other way round,
// and groff renders each page without a warning.

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

class TstManualPages : public QObject
{
    Q_OBJECT

private slots:
    void optionsMatchTheHelp_data();
    void optionsMatchTheHelp();
    void pagesRenderCleanly_data();
    void pagesRenderCleanly();

private:
    static QByteArray run(const QString &program, const QStringList &arguments, QByteArray *errors = nullptr);
};

// Returns the standard output, or nothing if the program fails to start or runs longer than 30
// seconds; "errors" is then left as it was. The exit code is not looked at, so callers have to
// judge by the output.
QByteArray TstManualPages::run(const QString &program, const QStringList &arguments, QByteArray *errors)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

void TstManualPages::optionsMatchTheHelp_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    QTest::newRow("Vantrel") << VANTREL_EXECUTABLE << VANTREL_MAN_DIR "/Vantrel.1";
    QTest::newRow("vantrel-monitor") << VANTREL_MONITOR << VANTREL_MAN_DIR "/vantrel-monitor.8";
    QTest::newRow("vantrel-upssim") << VANTREL_UPSSIM << VANTREL_MAN_DIR "/vantrel-upssim.1";
}

void TstManualPages::optionsMatchTheHelp()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    // The help's option lines start with the option, indented.
    const QString help = QString::fromLocal8Bit(run(program, {QStringLiteral("--help")}));
    // Also catches a program that could not be run, whose help is empty.
    QVERIFY2(help.contains(QLatin1String("--")), qPrintable(help));
    QSet<QString> helped;
    // Only an option at the start of an indented line counts, so one mentioned in a description is
    // passed over. From "  -d, --data-dir <dir>" the second group takes "--data-dir".
    const QRegularExpression optionLine(QStringLiteral("^\\s+(-\\w, )?(--[a-z][a-z-]*)"),
                                        QRegularExpression::MultilineOption);
    for (auto match = optionLine.globalMatch(help); match.hasNext();)
        helped << match.next().captured(2);

    // The page's options are the tagged paragraphs of its OPTIONS section.
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString troff = QString::fromUtf8(file.readAll());
    const int start = troff.indexOf(QLatin1String(".SH OPTIONS"));
    QVERIFY(start >= 0);
    // Searching from start + 1 keeps the OPTIONS heading from being found as its own end.
    const int end = troff.indexOf(QLatin1String(".SH "), start + 1);
    const QStringList lines = troff.mid(start, end - start).split(QLatin1Char('\n'));
    QSet<QString> documented;
    // The page writes its hyphens as "\-": from "\-\-data\-dir" the group takes "data\-dir", and
    // dropping the backslash and putting "--" in front gives the form the help uses.
    const QRegularExpression tagged(QStringLiteral("\\\\-\\\\-([a-z][a-z\\\\-]*)"));
    // The tag is the line after .TP, so the loop stops one line early. A tag may name several
    // options, and each is taken.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != QLatin1String(".TP"))
            continue;
        for (auto match = tagged.globalMatch(lines.at(i + 1)); match.hasNext();)
            documented << QStringLiteral("--") + match.next().captured(1).remove(QLatin1Char('\\'));
    }
    QVERIFY(!documented.isEmpty());
    const QSet<QString> onlyInHelp = helped - documented;
    const QSet<QString> onlyInPage = documented - helped;
    QVERIFY2(onlyInHelp.isEmpty(), qPrintable(QStringLiteral("not in %1: %2").arg(page, onlyInHelp.values().join(' '))));
    QVERIFY2(onlyInPage.isEmpty(), qPrintable(QStringLiteral("not in --help: %1").arg(onlyInPage.values().join(' '))));
}

void TstManualPages::pagesRenderCleanly_data()
{
    QTest::addColumn<QString>("page");
    for (const char *name : {"Vantrel.1", "vantrel-monitor.8", "vantrel-upssim.1"})
        QTest::newRow(name) << QStringLiteral(VANTREL_MAN_DIR "/") + QLatin1String(name);
}

void TstManualPages::pagesRenderCleanly()
{
    QFETCH(QString, page);
    if (QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty())
        QSKIP("groff is not installed");
    QByteArray warnings;
    // The -ww option turns on all of groff's warnings, and -P passes on the switches that keep
    // bold and underlining from being overstruck, so that headings can be found as plain text.
    const QByteArray text = run(QStringLiteral("groff"), {QStringLiteral("-t"), QStringLiteral("-man"),
                                                          QStringLiteral("-Tutf8"), QStringLiteral("-P-bcu"), QStringLiteral("-ww"),
                                                          page},
                                &warnings);
    QVERIFY2(warnings.isEmpty(), warnings.constData());
    // A groff that did not finish leaves no warnings either; looking for two headings in the text
    // tells that from a page that was rendered.
    QVERIFY(text.contains("EXIT STATUS"));
    QVERIFY(text.contains("EXAMPLES"));
}

// Processes and files need no more than a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TstManualPages)
#include "tst_ManualPages.moc"
