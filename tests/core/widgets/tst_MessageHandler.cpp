/*
 * Tests how MessageHandler shares one label between passing messages and a stable text that shows
 * when nothing else is due. addMessage() and handleError() bring in messages, setDelay() and
 * setErrorDelay() set how long they stay, and setStableStr() sets the text the label falls back
 * to. Some tests shorten the delays to check order and dropping, while two keep the defaults and
 * measure them. The label moves on while the event loop runs, so the tests wait with qWait() or
 * the QTRY macros.
 */
#include "widgets/MessageHandler.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

namespace {
// Both style strings are compared character for character with the label's style sheet, so a
// change in the handler has to be repeated here.
const QString Normal = QStringLiteral("background: #E6F6FF");
const QString Error = QStringLiteral("background: #FFDDDD");
} // namespace

class TstMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void idleShowsStableText();
    void burstIsPacedAndLimited();
    void errorTexts_data();
    void errorTexts();
    void newStableTextDropsTheBurst();
    void worksWithoutLabel();
    void errorsStayFiveSeconds();
    void realDelayIsHalfASecond();
};

void TstMessageHandler::idleShowsStableText()
{
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    handler.setStableStr(QStringLiteral("Connected to /dev/ttyUSB0"));
    QCOMPARE(label.text(), QStringLiteral("Connected to /dev/ttyUSB0"));
    QCOMPARE(label.styleSheet(), Normal);
    // The temporary handler has had no setStableStr() call, so this reads the default text,
    // untouched by the handler above.
    QCOMPARE(MessageHandler().stableStr(), QStringLiteral("Disconnected"));
    // Nothing is compared after these two calls; they pass by returning normally with no tray icon
    // set.
    handler.setTrayToolTip(QStringLiteral("ignored without a tray icon"));
    handler.showBalloon(QStringLiteral("t"), QStringLiteral("m"), QSystemTrayIcon::Information, 100);
}

void TstMessageHandler::burstIsPacedAndLimited()
{
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    handler.setDelay(30);
    QStringList shown;
    // The event loop does not run inside this loop, so the queue fills up without being drained by
    // the 30 ms delay.
    for (int i = 1; i <= 13; ++i) {
        handler.addMessage(QStringLiteral("message %1").arg(i), false);
        if (i == 1)
            QCOMPARE(label.text(), QStringLiteral("message 1"));
    }
    // The first went straight to the label, eleven were queued, the thirteenth was dropped.
    shown << label.text();
    QElapsedTimer timer;
    timer.start();
    // The return of the stable text marks the end of the burst. Twelve messages of 30 ms take
    // about 360 ms, so the 5 seconds only stop a hang.
    while (label.text() != handler.stableStr() && !timer.hasExpired(5000)) {
        // Only changes are recorded, which works because neighbouring messages differ. Polling
        // every 2 ms is fine enough to catch each 30 ms message.
        if (shown.last() != label.text())
            shown << label.text();
        QTest::qWait(2);
    }
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("message %1").arg(i);
    QCOMPARE(shown, expected);
    QCOMPARE(label.styleSheet(), Normal);
}

void TstMessageHandler::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // -1 stands for "no code" and leaves the text bare, while 0 and other negative numbers are put
    // in front of it.
    QTest::newRow("-1 alone") << -1 << "Control sum error";
    QTest::newRow("0 with code") << 0 << "0 | Control sum error";
    QTest::newRow("negative code") << -7 << "-7 | Control sum error";
}

void TstMessageHandler::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    handler.handleError(code, QStringLiteral("Control sum error"));
    QCOMPARE(label.text(), text);
    QCOMPARE(label.styleSheet(), Error);
}

void TstMessageHandler::newStableTextDropsTheBurst()
{
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    handler.setDelay(50);
    handler.setErrorDelay(300);
    handler.addMessage(QStringLiteral("first"), false);
    // The second argument marks this message as an error, which is why it survives the
    // setStableStr() call below and shows in the error style.
    handler.addMessage(QStringLiteral("second"), true);
    handler.addMessage(QStringLiteral("third"), false);
    handler.setStableStr(QStringLiteral("Connected to COM3"));
    // A new stable text does not cut short the message on display; "first" keeps its turn.
    QCOMPARE(label.text(), QStringLiteral("first"));
    // The news is dropped, the error is not, and it stays for its whole time.
    QTRY_COMPARE(label.text(), QStringLiteral("second"));
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(label.styleSheet(), Error);
    handler.setStableStr(QStringLiteral("Disconnected"));
    QCOMPARE(label.text(), QStringLiteral("second"));
    QTRY_COMPARE(label.text(), QStringLiteral("Disconnected"));
    // The clock starts when the QTRY above notices "second", a little after it appeared, so 250 is
    // asked instead of the full 300.
    QVERIFY2(shown.elapsed() >= 250, qPrintable(QString::number(shown.elapsed())));
    // 120 ms is longer than two ordinary delays of 50 ms, so "third" would have shown up by now if
    // it were still queued.
    QTest::qWait(120);
    QCOMPARE(label.text(), QStringLiteral("Disconnected"));
}

void TstMessageHandler::worksWithoutLabel()
{
    MessageHandler handler;
    handler.setDelay(10);
    for (int i = 0; i < 5; ++i)
        handler.addMessage(QStringLiteral("m"), false);
    // Once the queue is empty the handler shows new messages at once again.
    QLabel label;
    // Five messages of 10 ms need about 50 ms, so the queue has run dry after 100.
    QTest::qWait(100);
    handler.setLabel(&label);
    handler.addMessage(QStringLiteral("later"), false);
    QCOMPARE(label.text(), QStringLiteral("later"));
}

void TstMessageHandler::errorsStayFiveSeconds()
{
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    QElapsedTimer timer;
    timer.start();
    handler.handleError(-1, QStringLiteral("Expired on waiting answer from device"));
    handler.setStableStr(QStringLiteral("Disconnected"));
    // The default QTRY limit is 5 seconds, about when the change is due, so a longer one is given.
    QTRY_COMPARE_WITH_TIMEOUT(label.text(), QStringLiteral("Disconnected"), 8000);
    QVERIFY2(timer.elapsed() >= 4900, qPrintable(QString::number(timer.elapsed())));
}

void TstMessageHandler::realDelayIsHalfASecond()
{
    MessageHandler handler;
    QLabel label;
    handler.setLabel(&label);
    QElapsedTimer timer;
    timer.start();
    handler.addMessage(QStringLiteral("one"), false);
    handler.addMessage(QStringLiteral("two"), false);
    QTRY_COMPARE(label.text(), QStringLiteral("two"));
    const qint64 second = timer.elapsed();
    QTRY_COMPARE(label.text(), QStringLiteral("Disconnected"));
    const qint64 stable = timer.elapsed();
    // "one" is shown at once, so the first span is its stay and the second span is that of "two".
    // The 450 leaves room for polling: noticing "two" late makes the second span look shorter.
    QVERIFY2(second >= 450 && second < 900, qPrintable(QString::number(second)));
    QVERIFY2(stable - second >= 450, qPrintable(QString::number(stable - second)));
}

// QLabel needs a QApplication, which QTEST_MAIN creates and the guiless variant does not.
QTEST_MAIN(TstMessageHandler)
#include "tst_MessageHandler.moc"
