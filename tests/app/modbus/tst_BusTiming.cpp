/*
 * Checks that the bus timing is read from an INI file with its defaults and bounds, and that it
 * survives saving. load() writes each row's bytes to a temporary config.ini, loads them and
 * compares the values, the waits that result for serial and network, and the number of problems
 * told. savedTimingLoadsAgain() goes the other way, from setters through save() to Load().
 */
#include "modbus/BusTiming.h"
#include "util/IniSettings.h"

#include <QTemporaryDir>
#include <QtTest>

class TstBusTiming : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void savedTimingLoadsAgain();
};

void TstBusTiming::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("replyWait");
    QTest::addColumn<int>("serialWait");
    QTest::addColumn<int>("networkWait");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("problems");

    // A reply wait of 0 means none chosen: replyWaitFor() then gives 500 for serial and 1500 for
    // network.
    QTest::newRow("nothing set") << QByteArray() << 0 << 500 << 1500 << 0 << 0 << 0;
    // A chosen wait replaces both defaults, so 800 stands in all three columns.
    QTest::newRow("all set") << QByteArray("[Bus]\nReplyWait=800\nRequestGap=120\nRetries=2\n") << 800 << 800 << 800
                             << 120 << 2 << 0;
    QTest::newRow("bounds") << QByteArray("[Bus]\nReplyWait=20\nRequestGap=1000\nRetries=3\n") << 20 << 20 << 20
                            << 1000 << 3 << 0;
    // Each value is one past its bound, falls back to its default and adds one problem, 3 in all.
    QTest::newRow("each out of range") << QByteArray("[Bus]\nReplyWait=10001\nRequestGap=-1\nRetries=4\n") << 0 << 500
                                       << 1500 << 0 << 0 << 3;
    // A key with an empty value counts as a problem, unlike a key that is absent; 1e2 is not read
    // as 100.
    QTest::newRow("not numbers") << QByteArray("[Bus]\nReplyWait=soon\nRequestGap=1e2\nRetries=\n") << 0 << 500 << 1500
                                 << 0 << 0 << 3;
}

void TstBusTiming::load()
{
    QFETCH(QByteArray, file);
    QFETCH(int, replyWait);
    QFETCH(int, serialWait);
    QFETCH(int, networkWait);
    QFETCH(int, gap);
    QFETCH(int, retries);
    QFETCH(int, problems);
    QTemporaryDir dir;
    {
        // The inner scope closes the file, so that its bytes are on disk before the settings are
        // read.
        QFile config(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(file);
    }
    const IniSettings settings(dir.filePath(QStringLiteral("config.ini")));
    QStringList found;
    const BusTiming timing = BusTiming::Load(settings, &found);
    QCOMPARE(timing.replyWait(), replyWait);
    QCOMPARE(timing.replyWaitFor(false), serialWait);
    QCOMPARE(timing.replyWaitFor(true), networkWait);
    QCOMPARE(timing.requestGap(), gap);
    QCOMPARE(timing.retries(), retries);
    QVERIFY2(found.size() == problems, qPrintable(found.join(QLatin1Char('\n'))));
    // Also holds after a bad file: refused values have been replaced by defaults, which pass the
    // check.
    QVERIFY(timing.check().isEmpty());
}

void TstBusTiming::savedTimingLoadsAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    BusTiming chosen;
    chosen.setReplyWait(900);
    chosen.setRequestGap(100);
    chosen.setRetries(1);
    {
        IniSettings settings(path);
        chosen.save(settings);
    }
    QStringList problems;
    QVERIFY(BusTiming::Load(IniSettings(path), &problems) == chosen);
    // Back to the transport's default: the key goes, so that the file does not pin a number.
    chosen.setReplyWait(0);
    {
        IniSettings settings(path);
        chosen.save(settings);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("ReplyWait"));
    // With the key absent, the wait loads as 0 again, equal to what was saved.
    QVERIFY(BusTiming::Load(IniSettings(path), &problems) == chosen);
    QVERIFY(problems.isEmpty());
}

QTEST_GUILESS_MAIN(TstBusTiming)
#include "tst_BusTiming.moc"
