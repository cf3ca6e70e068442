/*
 * Exercises how a TokenPool tracks its tokens and child pools and announces their end. A pool is
 * filled with createToken and createChildPool, closed with setConstructed, and finishes when
 * everything it counts has ended. The finished signal comes in either case, completed only if
 * nothing failed, in child pools as well. The pool's callback follows one event loop turn after
 * finished, and then the pool deletes itself, so its pointer must not be used after that.
 */
#include "async/TokenPool.h"

#include <QSignalSpy>
#include <QtTest>

class TstTokenPool : public QObject
{
    Q_OBJECT

private slots:
    void emptyPoolFinishesInsideSetConstructed();
    void callbackRunsOneTurnAfterFinished();
    void oneFailureMeansFinishedWithoutCompleted_data();
    void oneFailureMeansFinishedWithoutCompleted();
    void createAfterConstructedReturnsNull();
    void tokensListsChildPoolsFirst();
    void childPoolCountsTowardsParent_data();
    void childPoolCountsTowardsParent();
    void creatorCallbacksRunBeforeBookkeeping();
};

void TstTokenPool::emptyPoolFinishesInsideSetConstructed()
{
    int callbacks = 0;
    TokenPool *pool = TokenPool::Create([&](TokenPool *p) {
        ++callbacks;
        QVERIFY(p->isFinished());
        QVERIFY(p->isCompleted());
    });
    // Sender and receiver share a thread, so the lambdas run during the emit. The list can be
    // checked right after setConstructed, without an event loop turn in between.
    QStringList order;
    connect(pool, &TokenPool::constructed, this, [&] { order << QStringLiteral("constructed"); });
    connect(pool, &TokenPool::fullyConstructed, this, [&] { order << QStringLiteral("fullyConstructed"); });
    connect(pool, &TokenPool::completed, this, [&] { order << QStringLiteral("completed"); });
    connect(pool, &TokenPool::finished, this, [&] { order << QStringLiteral("finished"); });
    QSignalSpy destroyed(pool, &QObject::destroyed);

    pool->setConstructed();

    QCOMPARE(order, QStringList({QStringLiteral("constructed"), QStringLiteral("fullyConstructed"),
                                 QStringLiteral("completed"), QStringLiteral("finished")}));
    // Even with nothing to wait for, the callback is left to the event loop: 0 calls here, 1 by
    // the time the pool is destroyed.
    QCOMPARE(callbacks, 0);
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(callbacks, 1);
}

void TstTokenPool::callbackRunsOneTurnAfterFinished()
{
    QStringList order;
    TokenPool *pool = TokenPool::Create([&](TokenPool *) { order << QStringLiteral("callback"); });
    // An empty callback is accepted; the token still counts, and the pool cannot finish before it
    // ends.
    Token *token = pool->createToken({});
    pool->setConstructed();
    // Whatever is queued when finished() is emitted runs after the callback: it comes one turn later, no more.
    connect(pool, &TokenPool::finished, this, [&] {
        order << QStringLiteral("finished");
        QMetaObject::invokeMethod(this, [&] { order << QStringLiteral("next turn"); }, Qt::QueuedConnection);
    });
    QSignalSpy destroyed(pool, &QObject::destroyed);
    token->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
    // The queued "next turn" entry may still be pending when the pool is gone, so the test waits
    // for all three entries. A callback coming two turns late would end up behind it.
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(order, QStringList({QStringLiteral("finished"), QStringLiteral("callback"),
                                 QStringLiteral("next turn")}));
}

void TstTokenPool::oneFailureMeansFinishedWithoutCompleted_data()
{
    QTest::addColumn<QVector<int>>("endingOrder");
    QTest::addColumn<int>("failing");
    // Each order is combined with four values of failing, where -1 means that no token fails,
    // which makes 16 rows.
    const QVector<QVector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {2, 0, 1}};
    for (const QVector<int> &o : orders) {
        for (int failing = -1; failing < 3; ++failing) {
            QTest::addRow("order %d%d%d, failing %d", o[0], o[1], o[2], failing) << o << failing;
        }
    }
}

void TstTokenPool::oneFailureMeansFinishedWithoutCompleted()
{
    QFETCH(QVector<int>, endingOrder);
    QFETCH(int, failing);

    bool completedInCallback = false;
    TokenPool *pool = TokenPool::Create([&](TokenPool *p) { completedInCallback = p->isCompleted(); });
    QVector<Token *> tokens;
    QList<QSignalSpy *> tokenGone;
    for (int i = 0; i < 3; ++i) {
        tokens << pool->createToken({});
        // A QSignalSpy is a QObject and cannot be copied into a list, so the list holds pointers,
        // deleted at the end of the test.
        tokenGone << new QSignalSpy(tokens.last(), &QObject::destroyed);
    }
    pool->setConstructed();
    QSignalSpy completed(pool, &TokenPool::completed);
    QSignalSpy finished(pool, &TokenPool::finished);
    QSignalSpy destroyed(pool, &QObject::destroyed);

    for (int step = 0; step < 3; ++step) {
        const int index = endingOrder[step];
        if (index == failing)
            tokens[index]->setErrorOccurred(-1, QStringLiteral("failed"));
        else
            tokens[index]->setCompleted();
        // Waiting for each token to disappear before ending the next one keeps the order of the
        // row. For order 2, 0, 1 finished stays at 0 after tokens 2 and 0 and becomes 1 after
        // token 1.
        QTRY_COMPARE(tokenGone[index]->count(), 1);
        QCOMPARE(finished.count(), step == 2 ? 1 : 0);
    }
    // A single failure is enough to suppress completed, wherever it falls in the order: with
    // failing 0 the count is 0, with failing -1 it is 1.
    QCOMPARE(completed.count(), failing < 0 ? 1 : 0);
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(completedInCallback, failing < 0);
    qDeleteAll(tokenGone);
}

void TstTokenPool::createAfterConstructedReturnsNull()
{
    TokenPool *pool = TokenPool::Create({});
    Token *token = pool->createToken({});
    pool->setConstructed();
    // A constructed pool takes nothing more. It answers with null, which callers have to expect
    // from both create methods.
    QVERIFY(pool->createToken({}) == nullptr);
    QVERIFY(pool->createChildPool() == nullptr);
    QCOMPARE(pool->tokens().size(), 1);

    // The refused token did not raise the count: one ending still finishes the pool.
    QSignalSpy finished(pool, &TokenPool::finished);
    token->setCompleted();
    QTRY_COMPARE(finished.count(), 1);
}

void TstTokenPool::tokensListsChildPoolsFirst()
{
    TokenPool *pool = TokenPool::Create({});
    Token *own = pool->createToken({});
    TokenPool *child = pool->createChildPool();
    Token *first = child->createToken({});
    TokenPool *grandChild = child->createChildPool();
    Token *deepest = grandChild->createToken({});
    Token *second = child->createToken({});

    // Child pools are walked depth first and before the pool's own tokens. So own comes last
    // although it was created first, and deepest precedes first although it was created later.
    QCOMPARE(pool->tokens(), QVector<Token *>({deepest, first, second, own}));

    // All three pools must be closed, as a pool is fully constructed only when its children are
    // too.
    grandChild->setConstructed();
    child->setConstructed();
    pool->setConstructed();
    QSignalSpy destroyed(pool, &QObject::destroyed);
    // The list is fetched once, and setCompleted only queues the handlers, so no token in it is
    // deleted while the loop runs.
    for (Token *t : pool->tokens())
        t->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstTokenPool::childPoolCountsTowardsParent_data()
{
    QTest::addColumn<bool>("childFails");
    QTest::newRow("all succeed") << false;
    QTest::newRow("child token fails") << true;
}

void TstTokenPool::childPoolCountsTowardsParent()
{
    QFETCH(bool, childFails);
    TokenPool *parentSeenChild = nullptr;
    bool parentCallback = false;
    TokenPool *pool = TokenPool::Create([&](TokenPool *) { parentCallback = true; });
    Token *own = pool->createToken({});
    TokenPool *child = pool->createChildPool([&](TokenPool *c) { parentSeenChild = c; });
    Token *inner = child->createToken({});
    QSignalSpy parentFully(pool, &TokenPool::fullyConstructed);
    QSignalSpy parentCompleted(pool, &TokenPool::completed);
    QSignalSpy parentFinished(pool, &TokenPool::finished);
    QSignalSpy childDestroyed(child, &QObject::destroyed);
    QSignalSpy parentDestroyed(pool, &QObject::destroyed);

    // The parent is fully constructed only once its child is.
    pool->setConstructed();
    QCOMPARE(parentFully.count(), 0);
    child->setConstructed();
    QCOMPARE(parentFully.count(), 1);

    QSignalSpy ownGone(own, &QObject::destroyed);
    own->setCompleted();
    QTRY_COMPARE(ownGone.count(), 1);
    // The pool's own token has ended, but the child pool counts as well and still holds an
    // unfinished token.
    QCOMPARE(parentFinished.count(), 0);

    if (childFails)
        inner->setErrorOccurred(-1, QStringLiteral("no answer"));
    else
        inner->setCompleted();

    QTRY_COMPARE(parentFinished.count(), 1);
    // A failure inside the child pool also denies the parent its completed signal, though the
    // parent still finishes.
    QCOMPARE(parentCompleted.count(), childFails ? 0 : 1);
    // Compared without waiting: the child's callback must have run by the time the parent reports
    // finished. Only the address is used, since the child may be deleted already.
    QCOMPARE(parentSeenChild, child);
    QTRY_COMPARE(childDestroyed.count(), 1);
    QTRY_COMPARE(parentDestroyed.count(), 1);
    QVERIFY(parentCallback);
}

void TstTokenPool::creatorCallbacksRunBeforeBookkeeping()
{
    QStringList order;
    TokenPool *pool = TokenPool::Create({});
    Token *ok = pool->createToken([&](Token *) { order << QStringLiteral("ok"); });
    // The third argument is the error callback, so this token reports its failure to its creator
    // as well as to the pool.
    Token *bad = pool->createToken({}, {}, [&](Token *, int code, const QString &message) {
        order << QStringLiteral("bad %1 %2").arg(code).arg(message);
    });
    pool->setConstructed();
    connect(pool, &TokenPool::finished, this, [&] { order << QStringLiteral("finished"); });
    ok->setCompleted();
    bad->setErrorOccurred(-1, QStringLiteral("timeout"));
    // Both tokens are ended before the loop turns. The pool may count an ending only after the
    // creator's callback has run, so finished has to be the third entry.
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(order, QStringList({QStringLiteral("ok"), QStringLiteral("bad -1 timeout"),
                                 QStringLiteral("finished")}));
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TstTokenPool)
#include "tst_TokenPool.moc"
