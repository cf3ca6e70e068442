/*
 * Checks which text MessageHandler shows, in what order and for how long: a message sent while
 * idle appears at once, later ones wait their turn, and the stable text returns when the queue is
 * empty. Some tests shorten the times with setDelay() and setErrorDelay(); errorsStayFiveSeconds()
 * and realDelayIsHalfASecond() measure the defaults. The waits use QTRY_COMPARE, which runs the
 * event loop while it polls, so delayed changes can happen.
 */
#include "messages/MessageHandler.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class TstMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void idleShowsStableText();
    void burstIsPacedAndLimited();
    void errorTexts_data();
    void errorTexts();
    void newStableTextDropsTheBurst();
    void showsAtOnceWhenIdleAgain();
    void errorsStayFiveSeconds();
    void outcomesStayAsLongAsErrors();
    void realDelayIsHalfASecond();
};

void TstMessageHandler::idleShowsStableText()
{
    MessageHandler handler;
    handler.setStableStr(QStringLiteral("Connected to /dev/ttyUSB0"));
    QCOMPARE(handler.shownText(), QStringLiteral("Connected to /dev/ttyUSB0"));
    QVERIFY(!handler.isShowingError());
    QCOMPARE(MessageHandler().stableStr(), QStringLiteral("Disconnected"));
}

void TstMessageHandler::burstIsPacedAndLimited()
{
    MessageHandler handler;
    handler.setDelay(30);
    QSignalSpy displayed(&handler, &MessageHandler::displayChanged);
    // No event is processed inside this loop, so nothing leaves the queue while it fills and the
    // limit is met at the same message on each run.
    for (int i = 1; i <= 13; ++i) {
        handler.addMessage(QStringLiteral("message %1").arg(i), false);
        if (i == 1)
            QCOMPARE(handler.shownText(), QStringLiteral("message 1"));
    }
    // The first was shown at once, eleven were queued, the thirteenth was dropped.
    QTRY_COMPARE_WITH_TIMEOUT(handler.shownText(), handler.stableStr(), 5000);
    QStringList shown;
    for (const QList<QVariant> &arguments : qAsConst(displayed))
        shown << arguments.at(0).toString();
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("message %1").arg(i);
    expected << handler.stableStr();
    QCOMPARE(shown, expected);
    QVERIFY(!handler.isShowingError());
}

void TstMessageHandler::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1 alone") << -1 << "Control sum error";
    QTest::newRow("0 with code") << 0 << "0 | Control sum error";
    // Only -1 leaves the number out; another negative code such as -7 is still put in front of the
    // text.
    QTest::newRow("negative code") << -7 << "-7 | Control sum error";
}

void TstMessageHandler::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    MessageHandler handler;
    handler.handleError(code, QStringLiteral("Control sum error"));
    QCOMPARE(handler.shownText(), text);
    QVERIFY(handler.isShowingError());
}

void TstMessageHandler::newStableTextDropsTheBurst()
{
    MessageHandler handler;
    handler.setDelay(50);
    handler.setErrorDelay(300);
    QSignalSpy displayed(&handler, &MessageHandler::displayChanged);
    handler.addMessage(QStringLiteral("first"), false);
    handler.addMessage(QStringLiteral("second"), true);
    handler.addMessage(QStringLiteral("third"), false);
    // Of the two waiting texts only "second", marked as an error, survives this call; "first" is
    // already on display and is left there.
    handler.setStableStr(QStringLiteral("Connected to COM3"));
    QCOMPARE(handler.shownText(), QStringLiteral("first"));
    // The news is dropped, the error is not, and it stays for its whole time.
    QTRY_COMPARE(handler.shownText(), QStringLiteral("second"));
    QElapsedTimer shown;
    // The clock starts when the poll notices the error, which can be a little after it appeared,
    // so the check below asks for 250 ms of the 300.
    shown.start();
    QVERIFY(handler.isShowingError());
    handler.setStableStr(QStringLiteral("Disconnected"));
    QCOMPARE(handler.shownText(), QStringLiteral("second"));
    QTRY_COMPARE(handler.shownText(), QStringLiteral("Disconnected"));
    QVERIFY2(shown.elapsed() >= 250, qPrintable(QString::number(shown.elapsed())));
    QStringList texts;
    for (const QList<QVariant> &arguments : qAsConst(displayed))
        texts << arguments.at(0).toString();
    // "Connected to COM3" is missing as well: it was replaced as the stable text before the error
    // had run out.
    QCOMPARE(texts, QStringList({"first", "second", "Disconnected"}));
}

void TstMessageHandler::showsAtOnceWhenIdleAgain()
{
    MessageHandler handler;
    handler.setDelay(10);
    for (int i = 0; i < 5; ++i)
        handler.addMessage(QStringLiteral("m"), false);
    // Once the queue is empty the handler shows new messages at once again.
    QTRY_COMPARE(handler.shownText(), handler.stableStr());
    // No event runs between this call and the check, so the text must be shown by addMessage()
    // itself.
    handler.addMessage(QStringLiteral("later"), false);
    QCOMPARE(handler.shownText(), QStringLiteral("later"));
}

void TstMessageHandler::errorsStayFiveSeconds()
{
    MessageHandler handler;
    QElapsedTimer timer;
    timer.start();
    handler.handleError(-1, QStringLiteral("Expired on waiting answer from device"));
    handler.setStableStr(QStringLiteral("Disconnected"));
    // QTRY_COMPARE gives up after 5 s, just when the error is due to end, hence the longer limit.
    QTRY_COMPARE_WITH_TIMEOUT(handler.shownText(), QStringLiteral("Disconnected"), 8000);
    QVERIFY2(timer.elapsed() >= 4900, qPrintable(QString::number(timer.elapsed())));
}

void TstMessageHandler::outcomesStayAsLongAsErrors()
{
    MessageHandler handler;
    handler.setDelay(20);
    // With 400 ms against 20, the 350 ms asked for at the end can only come from the error time.
    handler.setErrorDelay(400);
    QElapsedTimer timer;
    timer.start();
    handler.addMessage(QStringLiteral("news"), false);
    handler.addLastingMessage(QStringLiteral("Found 2 devices at 1, 5"));
    // A new state drops the news, not the outcome.
    handler.setStableStr(QStringLiteral("Connected to /dev/ttyUSB0"));
    QTRY_COMPARE(handler.shownText(), QStringLiteral("Found 2 devices at 1, 5"));
    const qint64 shown = timer.elapsed();
    // An outcome borrows the duration of an error, not its mark.
    QVERIFY(!handler.isShowingError());
    QTRY_COMPARE(handler.shownText(), QStringLiteral("Connected to /dev/ttyUSB0"));
    QVERIFY2(timer.elapsed() - shown >= 350, qPrintable(QString::number(timer.elapsed() - shown)));
}

void TstMessageHandler::realDelayIsHalfASecond()
{
    MessageHandler handler;
    QElapsedTimer timer;
    timer.start();
    handler.addMessage(QStringLiteral("one"), false);
    handler.addMessage(QStringLiteral("two"), false);
    QTRY_COMPARE(handler.shownText(), QStringLiteral("two"));
    const qint64 second = timer.elapsed();
    QTRY_COMPARE(handler.shownText(), QStringLiteral("Disconnected"));
    const qint64 stable = timer.elapsed();
    // "one" shows at 0 ms, "two" at about 500 and the stable text at about 1000; the upper bound
    // would catch a delay of a full second.
    QVERIFY2(second >= 450 && second < 900, qPrintable(QString::number(second)));
    QVERIFY2(stable - second >= 450, qPrintable(QString::number(stable - second)));
}

QTEST_MAIN(TstMessageHandler)
#include "tst_MessageHandler.moc"
