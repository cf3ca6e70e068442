#include "metrics/MetricsText.h"

#include <QtTest>

#include <limits>

// The exposition format's details that a scraper rejects when wrong.
class TstMetricsText : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void labelsAndHelpAreEscaped();
    void histogramEndsWithInfinity();
};

void TstMetricsText::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("integer") << 230.0 << QByteArray("230");
    QTest::newRow("negative") << -3.0 << QByteArray("-3");
    QTest::newRow("tenths") << 230.4 << QByteArray("230.4");
    QTest::newRow("ratio") << 0.42 << QByteArray("0.42");
    QTest::newRow("tiny") << 0.000125 << QByteArray("0.000125");
    QTest::newRow("large counter") << 12345678901.0 << QByteArray("12345678901");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("+Inf");
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << QByteArray("-Inf");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QByteArray("NaN");
}

void TstMetricsText::numbers()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(MetricsText::Number(value), text);
}

void TstMetricsText::labelsAndHelpAreEscaped()
{
    MetricsText page;
    page.family("x_info", "gauge", "Back\\slash and\nnew line.");
    page.sample("x_info", {{"name", QStringLiteral("Hall \"A\"\\2\nnorth, Zürich")}, {"address", "3"}}, 1);
    page.sample("x_total", {}, 2);
    QCOMPARE(page.text(), QByteArray("# HELP x_info Back\\\\slash and\\nnew line.\n"
                                     "# TYPE x_info gauge\n"
                                     "x_info{name=\"Hall \\\"A\\\"\\\\2\\nnorth, Z\xc3\xbcrich\",address=\"3\"} 1\n"
                                     "x_total 2\n"));
}

void TstMetricsText::histogramEndsWithInfinity()
{
    MetricsText page;
    page.histogram("t_seconds", {{"port", "p"}}, {0.1, 1}, {3, 5}, 6, 2.5);
    QCOMPARE(page.text(), QByteArray("t_seconds_bucket{port=\"p\",le=\"0.1\"} 3\n"
                                     "t_seconds_bucket{port=\"p\",le=\"1\"} 5\n"
                                     "t_seconds_bucket{port=\"p\",le=\"+Inf\"} 6\n"
                                     "t_seconds_sum{port=\"p\"} 2.5\n"
                                     "t_seconds_count{port=\"p\"} 6\n"));
}

QTEST_GUILESS_MAIN(TstMetricsText)
#include "tst_MetricsText.moc"
