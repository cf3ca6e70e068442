/*
 * Checks that NutWords cuts a line into words and that a value put in quotes comes back through
 * that same cutting. Qt Test runs each slot once per row of the slot with the same name plus
 * _data, so the rows hold the input and the expected result and the slots hold only the
 * comparison. The round trip relies on SplitLine, so a fault there can show up in both tests.
 */
#include "nut/NutWords.h"

#include <QtTest>

class TstNutWords : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void quoteRoundTrips_data();
    void quoteRoundTrips();
};

void TstNutWords::split_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QByteArray>>("words");
    using Words = QList<QByteArray>;
    QTest::newRow("empty") << QByteArray() << true << Words{};
    QTest::newRow("blanks only") << QByteArray(" \t ") << true << Words{};
    QTest::newRow("plain") << QByteArray("GET VAR ups3 ups.status") << true
                           << Words{"GET", "VAR", "ups3", "ups.status"};
    QTest::newRow("runs of blanks") << QByteArray("  LIST\t\tUPS  ") << true << Words{"LIST", "UPS"};
    QTest::newRow("quoted with spaces") << QByteArray("PASSWORD \"my secret pw\"") << true
                                        << Words{"PASSWORD", "my secret pw"};
    QTest::newRow("escaped quote and backslash") << QByteArray(R"(SET VAR u v "a \"b\" c\\d")") << true
                                                 << Words{"SET", "VAR", "u", "v", R"(a "b" c\d)"};
    QTest::newRow("empty quoted word") << QByteArray("USERNAME \"\"") << true << Words{"USERNAME", ""};
    // Quotes do not end a word, they only stop blanks from ending it: a"b c"d gives the single
    // word ab cd.
    QTest::newRow("quotes inside a word") << QByteArray("a\"b c\"d e") << true << Words{"ab cd", "e"};
    QTest::newRow("unclosed quote") << QByteArray("PASSWORD \"abc") << false << Words{};
    QTest::newRow("backslash at the end") << QByteArray("GET VAR ups1 x\\") << false << Words{};
    // The line ends in \", an escaped quote, so the opening quote is never closed.
    QTest::newRow("escaped quote left open") << QByteArray("PASSWORD \"abc\\\"") << false << Words{};
    QTest::newRow("binary bytes kept") << QByteArray("\x01\xff \x7f", 4) << true
                                       << Words{QByteArray("\x01\xff", 2), QByteArray("\x7f")};
}

void TstNutWords::split()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QFETCH(QList<QByteArray>, words);
    // Starts filled, so the comparison also shows that old content is replaced, and that a failed
    // split leaves the list empty.
    QList<QByteArray> found{"left over"};
    QCOMPARE(NutWords::SplitLine(line, &found) == NutWords::Split::Ok, ok);
    QCOMPARE(found, words);
}

void TstNutWords::quoteRoundTrips_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("plain") << "OL CHRG" << QByteArray("\"OL CHRG\"");
    QTest::newRow("quote and backslash") << R"(Room "B" \ 2)" << QByteArray(R"("Room \"B\" \\ 2")");
    // Quote turns the line break into a blank, so this value does not come back unchanged.
    QTest::newRow("line break") << "two\nlines" << QByteArray("\"two lines\"");
    QTest::newRow("non-ASCII") << QString::fromUtf8("Serverraum Süd") << QString::fromUtf8("\"Serverraum Süd\"").toUtf8();
}

void TstNutWords::quoteRoundTrips()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, quoted);
    QCOMPARE(NutWords::Quote(value), quoted);
    QList<QByteArray> words;
    // Three plain words come first; a total of four shows that blanks and quotes in the value did
    // not split it.
    QVERIFY(NutWords::SplitLine("VAR ups1 x " + NutWords::Quote(value), &words) == NutWords::Split::Ok);
    QCOMPARE(words.size(), 4);
    QCOMPARE(QString::fromUtf8(words.last()), QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QTEST_GUILESS_MAIN(TstNutWords)
#include "tst_NutWords.moc"
