/*
 * Exercises how a Token ends and reports it. A test builds a token with callbacks that write to
 * local variables, ends it with setCompleted or setErrorOccurred, then lets the event loop run
 * until the callback or the destroyed signal shows. The setters only record the ending; the
 * handlers run in a later turn of the owning thread, after which the token deletes itself. So
 * spies are attached before the ending, and the pointer is not followed once the loop may have
 * deleted the token. Child tokens pass errors and debug messages up to their parent, and also
 * their completion if they have no callback of their own.
 */
#include "async/Token.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Finishes a token from a thread of its own, as the serial worker does.
void finishInThread(const std::function<void()> &finish)
{
    // QThread::create runs the function in the new thread without an event loop there. The wait
    // blocks the caller, so none of its queued handlers can run before the function has returned.
    std::unique_ptr<QThread> thread(QThread::create(finish));
    thread->start();
    QVERIFY(thread->wait(5000));
}

// Posts a marker to the event queue; tells whether something ran before or after the marker's turn.
void postMarker(QStringList *order, const QString &name)
{
    // Posted events of equal priority run in posting order, so the marker's place in the list
    // shows what was queued ahead of it. The list is captured as a pointer and must outlive that
    // turn.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [order, name] { order->append(name); }, Qt::QueuedConnection);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name.
class TstToken : public QObject
{
    Q_OBJECT

private slots:
    void callbacksRunInOwningThread_data();
    void callbacksRunInOwningThread();
    void callbackNeverRunsInsideSetter();
    void everyReceiverHearsACrossThreadFinish();
    void guaranteeRunsOnceOnFailure();
    void trierAndEmptyDieSilentlyOnFailure_data();
    void trierAndEmptyDieSilentlyOnFailure();
    void childCompletionRunsParentCallback();
    void childErrorReachesParentInTwoTurns();
    void childCopiesAttributesAtCallTime();
    void childWithCallbackPassesDebugUp();
    void copyAttributesOverwritesAndKeeps();
    void debugWithoutCallbackOnlyStoresMessage();
    void partialCompletionKeepsTokenAlive();
    void tryDeleteRunsCallbackAndDeletes();
    void byteResultsRoundTrip();
};

void TstToken::callbacksRunInOwningThread_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("completed") << false;
    QTest::newRow("error") << true;
}

void TstToken::callbacksRunInOwningThread()
{
    QFETCH(bool, fail);
    // Null until one of the two callbacks runs, so it serves both as the flag to wait for and as
    // the value to compare.
    QThread *callbackThread = nullptr;
    QVariant result;
    int code = 0;
    QString message;
    Token *token = Token::Simple(
        [&](Token *t) {
            callbackThread = QThread::currentThread();
            result = t->result();
        },
        [&](Token *, int c, const QString &m) {
            callbackThread = QThread::currentThread();
            code = c;
            message = m;
        });
    QSignalSpy destroyed(token, &QObject::destroyed);

    finishInThread([token, fail] {
        if (fail)
            token->setErrorOccurred(-1, QStringLiteral("timeout"));
        else
            token->setCompleted(QVariant(42));
    });

    // The helper thread has already ended here. Only this thread's event loop, which QTRY_VERIFY
    // spins, can still deliver the callback.
    QTRY_VERIFY(callbackThread != nullptr);
    QCOMPARE(callbackThread, QThread::currentThread());
    if (fail) {
        QCOMPARE(code, -1);
        QCOMPARE(message, QStringLiteral("timeout"));
    } else {
        QCOMPARE(result.toInt(), 42);
    }
    // The callbacks hold references to this function's locals, so the test stays until the token
    // is gone.
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstToken::everyReceiverHearsACrossThreadFinish()
{
    // The token's own handler deletes it; another receiver (a poller waiting for the end) must still hear of
    // the end, however the two threads interleave.
    constexpr int Count = 1000;
    QObject listener;
    // Plain ints are enough for the counters: a connection made with listener as context delivers
    // in listener's thread, which is also the thread that reads them.
    int ownHandlers = 0;
    int others = 0;
    int heard = 0;
    QVector<Token *> tokens;
    for (int i = 0; i < Count; ++i) {
        Token *token = Token::Guarantee([&ownHandlers](Token *) { ++ownHandlers; });
        // Receivers ahead of the one counted widen the moment in which the two threads could interleave.
        for (int other = 0; other < 20; ++other)
            connect(token, &Token::errorOccurred, &listener, [&others] { ++others; });
        // One counter listens to both endings. A token ends in one way only, so 500 failures and
        // 500 completions must add up to Count.
        connect(token, &Token::errorOccurred, &listener, [&heard] { ++heard; });
        connect(token, &Token::completed, &listener, [&heard] { ++heard; });
        tokens.append(token);
    }
    // The thread works on its own copy of the pointer list and calls a single setter per token. It
    // must not touch a token again afterwards, as the owning thread may already have deleted it.
    std::unique_ptr<QThread> thread(QThread::create([tokens] {
        for (int i = 0; i < tokens.size(); ++i) {
            if (i % 2)
                tokens.at(i)->setErrorOccurred(-1, QStringLiteral("clear queue"));
            else
                tokens.at(i)->setCompleted();
            // The pause lets the owning thread handle and delete tokens while later ones are still
            // being finished, instead of finding them all ended at once.
            QThread::usleep(100);
        }
    }));
    // The owning thread runs its event loop, deleting tokens as soon as their handlers are done, while the other
    // thread finishes them.
    QEventLoop loop;
    // Polls every 5 ms for the last own handler. The single shot below stops the loop after 20
    // seconds, so a lost handler shows as a failed comparison and not as a hang.
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (ownHandlers == Count)
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    QCOMPARE(ownHandlers, Count);
    QVERIFY(thread->wait(5000));
    // The loop quits on ownHandlers alone, so deliveries to listener may still be queued. That is
    // why this count is waited for, while ownHandlers is compared directly.
    QTRY_COMPARE(heard, Count);
}

void TstToken::callbackNeverRunsInsideSetter()
{
    int calls = 0;
    Token *token = Token::Trier([&](Token *) { ++calls; });
    token->setCompleted();
    // No event loop has run since the setter, so a count of 0 proves the callback was not called
    // from inside it, although isCompleted() is already true.
    QCOMPARE(calls, 0);
    QVERIFY(token->isCompleted());
    QTRY_COMPARE(calls, 1);
}

void TstToken::guaranteeRunsOnceOnFailure()
{
    int calls = 0;
    int codeInside = 0;
    // Starts with the opposite of the expected value, so the check fails if the callback never
    // runs.
    bool completedInside = true;
    Token *token = Token::Guarantee([&](Token *t) {
        ++calls;
        codeInside = t->errorCode();
        completedInside = t->isCompleted();
    });
    QSignalSpy destroyed(token, &QObject::destroyed);
    token->setErrorOccurred(-1, QStringLiteral("no answer"));
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(calls, 1);
    QCOMPARE(codeInside, -1);
    QVERIFY(!completedInside);
}

void TstToken::trierAndEmptyDieSilentlyOnFailure_data()
{
    QTest::addColumn<bool>("trier");
    QTest::newRow("Trier") << true;
    QTest::newRow("Empty") << false;
}

void TstToken::trierAndEmptyDieSilentlyOnFailure()
{
    QFETCH(bool, trier);
    int completions = 0;
    int debugs = 0;
    const Token::DebugCallback onDebug = [&](Token *, const QString &) { ++debugs; };
    Token *token = trier ? Token::Trier([&](Token *) { ++completions; }, onDebug) : Token::Empty(onDebug);
    QSignalSpy destroyed(token, &QObject::destroyed);
    // Both calls are made before the loop turns. The debug callback must still be counted once, so
    // the error that follows directly must not swallow the message.
    token->setDebugReceived(QStringLiteral("tx 01 04"));
    token->setErrorOccurred(-1, QStringLiteral("error"));
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(completions, 0);
    QCOMPARE(debugs, 1);
}

void TstToken::childCompletionRunsParentCallback()
{
    // Starts as true because the expected answer is false: the child's completion runs the
    // parent's callback without marking the parent itself as completed.
    bool parentCompletedInside = true;
    int parentCalls = 0;
    Token *parent = Token::Trier([&](Token *t) {
        ++parentCalls;
        parentCompletedInside = t->isCompleted();
    });
    QSignalSpy parentDestroyed(parent, &QObject::destroyed);
    Token *child = parent->child();
    QSignalSpy childDestroyed(child, &QObject::destroyed);
    child->setCompleted(QVariant(7));
    QTRY_COMPARE(parentDestroyed.count(), 1);
    // Compared without waiting: once the parent's deletion has been seen, the child must be gone
    // as well.
    QCOMPARE(childDestroyed.count(), 1);
    QCOMPARE(parentCalls, 1);
    QVERIFY(!parentCompletedInside);
}

void TstToken::childErrorReachesParentInTwoTurns()
{
    QStringList order;
    int code = 0;
    QString message;
    Token *parent = Token::Simple([&](Token *) { order << QStringLiteral("parent completed"); },
                                  [&](Token *, int c, const QString &m) {
                                      order << QStringLiteral("parent error");
                                      code = c;
                                      message = m;
                                  });
    QSignalSpy parentDestroyed(parent, &QObject::destroyed);
    // The child has a callback for completion only. Its error must therefore still travel up to
    // the parent.
    Token *child = parent->child([&](Token *) { order << QStringLiteral("child completed"); });

    child->setErrorOccurred(-1, QStringLiteral("CRC error"));
    // Posted after the child's failure: it runs after the child's handler but before the parent's.
    postMarker(&order, QStringLiteral("marker"));

    QTRY_COMPARE(parentDestroyed.count(), 1);
    // The queue runs the child's handler, the marker, then the parent's handler. The first writes
    // nothing here; if it called the parent's handler directly, "parent error" would come before
    // "marker".
    QCOMPARE(order, QStringList({QStringLiteral("marker"), QStringLiteral("parent error")}));
    QCOMPARE(code, -1);
    QCOMPARE(message, QStringLiteral("CRC error"));
}

void TstToken::childCopiesAttributesAtCallTime()
{
    Token *parent = Token::Empty();
    parent->attributes()->insert(QStringLiteral("Address"), 3);
    // The child takes its own copy of the map here, with Address 3. The later change to 4 stays
    // with the parent, and Command stays with the child.
    Token *child = parent->child();
    parent->attributes()->insert(QStringLiteral("Address"), 4);
    child->attributes()->insert(QStringLiteral("Command"), 1);

    QCOMPARE(child->attributes()->value(QStringLiteral("Address")).toInt(), 3);
    QVERIFY(!parent->attributes()->contains(QStringLiteral("Command")));

    QSignalSpy parentDestroyed(parent, &QObject::destroyed);
    // A child without a callback ends its parent too, so this one call cleans up both tokens.
    child->setCompleted();
    QTRY_COMPARE(parentDestroyed.count(), 1);
}

void TstToken::childWithCallbackPassesDebugUp()
{
    QString parentDebug;
    Token *parent = Token::Empty([&](Token *, const QString &m) { parentDebug = m; });
    QSignalSpy destroyed(parent, &QObject::destroyed);
    Token *childSeen = nullptr;
    Token *child = parent->child([&](Token *t) { childSeen = t; });
    child->setDebugReceived(QStringLiteral("rx 01 04 02"));
    child->setCompleted();
    // Only the addresses are compared; the child may already be deleted by the time the condition
    // holds.
    QTRY_VERIFY(childSeen == child);
    QTRY_COMPARE(parentDebug, QStringLiteral("rx 01 04 02"));
    QCOMPARE(parent->debugMessage(), QStringLiteral("rx 01 04 02"));
    // The child with its own callback does not finish the parent.
    QVERIFY(!parent->isCompleted());
    // Nothing else ends this parent, since its child kept the completion to itself.
    parent->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstToken::copyAttributesOverwritesAndKeeps()
{
    Token *source = Token::Empty();
    Token *destination = Token::Empty();
    source->attributes()->insert(QStringLiteral("Key"), 513);
    destination->attributes()->insert(QStringLiteral("Key"), 1);
    destination->attributes()->insert(QStringLiteral("BaudRate"), 9600);

    // Key goes from 1 to 513, while BaudRate, which the source lacks, stays at 9600. The copy goes
    // one way: the source still has its single entry.
    Token::CopyAttributes(source, destination);

    QCOMPARE(destination->attributes()->value(QStringLiteral("Key")).toInt(), 513);
    QCOMPARE(destination->attributes()->value(QStringLiteral("BaudRate")).toInt(), 9600);
    QCOMPARE(source->attributes()->size(), 1);
    // Neither token refers to a local variable, so the test need not wait for their deletion.
    source->setCompleted();
    destination->setCompleted();
}

void TstToken::debugWithoutCallbackOnlyStoresMessage()
{
    Token *token = Token::Trier([](Token *) {});
    QSignalSpy debug(token, &Token::debugReceived);
    token->setDebugReceived(QStringLiteral("hex"));
    QCOMPARE(token->debugMessage(), QStringLiteral("hex"));
    // The signal is emitted inside the setter, so the spy has it before the event loop runs.
    QCOMPARE(debug.count(), 1);
    QSignalSpy destroyed(token, &QObject::destroyed);
    // Gives the event loop a turn in which a wrongly scheduled deletion would show. A debug
    // message must not end the token.
    QTest::qWait(0);
    QCOMPARE(destroyed.count(), 0);
    token->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstToken::partialCompletionKeepsTokenAlive()
{
    QList<int> parts;
    int completions = 0;
    Token *token = Token::Create([&](Token *) { ++completions; },
                                 [&](Token *t) { parts << t->result().toInt(); }, {}, {}, {});
    QSignalSpy handled(token, &Token::partiallyHandled);
    QSignalSpy destroyed(token, &QObject::destroyed);

    token->setPartiallyCompleted(QVariant(1));
    // The handler reads the value from the token itself, so the next part is sent only after
    // partiallyHandled has reported this one.
    QTRY_COMPARE(handled.count(), 1);
    token->setPartiallyCompleted(QVariant(2));
    QTRY_COMPARE(handled.count(), 2);
    QCOMPARE(parts, QList<int>({1, 2}));
    QCOMPARE(destroyed.count(), 0);
    QCOMPARE(completions, 0);

    token->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(completions, 1);
}

void TstToken::tryDeleteRunsCallbackAndDeletes()
{
    int abandoned = 0;
    int completions = 0;
    Token *token = Token::Create([&](Token *) { ++completions; }, {}, {}, [&](Token *) { ++abandoned; }, {});
    QSignalSpy destroyed(token, &QObject::destroyed);
    // tryDelete is a signal, emitted here from outside. It leads to the fourth callback given to
    // Create and to deletion, and the completion callback stays silent.
    emit token->tryDelete();
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(abandoned, 1);
    QCOMPARE(completions, 0);
}

void TstToken::byteResultsRoundTrip()
{
    // The length is explicit because the data contains a zero byte; without it the array would
    // stop after two bytes.
    const QByteArray bytes("\x01\x04\x00\xff", 4);
    QByteArray seen;
    Token *token = Token::Trier([&](Token *t) { seen = t->rawResult(); });
    // setResult stores a value without ending the token, and the bytes passed to setCompleted must
    // replace it.
    token->setResult(QByteArray("stale"));
    QCOMPARE(token->rawResult(), QByteArray("stale"));
    token->setCompleted(bytes);
    QTRY_COMPARE(seen, bytes);
}

// Creates a QCoreApplication without any GUI; queued callbacks and the QTRY_ macros need its event
// loop.
QTEST_GUILESS_MAIN(TstToken)
#include "tst_Token.moc"
