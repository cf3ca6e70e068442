/*
 * Exercises how a ConnectionHub routes open, close and execute requests to the module registered
 * for a connection type. Opening makes a module current and forwards its signals; a successful
 * close detaches it, while a failed open or close leaves it in place. Without a current module,
 * tokens fail with -1 and "Wrong connection type". FakeModule answers inside the call, so
 * forwarded signals are checked at once, but token callbacks need the event loop and are awaited
 * with QTRY_ macros.
 */
#include "async/Token.h"
#include "async/TokenPool.h"
#include "hub/ConnectionHub.h"
#include "hub/FakeModule.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Records how a token ended. The initial values mean that no callback has run yet: success sets
// completed, failure sets code and message, and the two stay distinguishable.
struct Outcome
{
    bool completed = false;
    int code = 0;
    QString message;
};

// The callbacks write through the pointer, so the Outcome has to live until the token's handler
// has run.
Token *observedToken(Outcome *outcome)
{
    return Token::Simple([outcome](Token *) { outcome->completed = true; },
                         [outcome](Token *, int code, const QString &message) {
                             outcome->code = code;
                             outcome->message = message;
                         });
}

} // namespace

class TstConnectionHub : public QObject
{
    Q_OBJECT

private slots:
    void openUnknownTypeFailsAndKeepsCurrent();
    void secondRegistrationReplacesFirst();
    void openForwardsConnectionOpened();
    void retryAfterFailedOpenForwardsOnce();
    void closeForwardsThenDetaches();
    void failedCloseKeepsModule();
    void closeWithoutModuleFails();
    void executeTokenWithoutModuleFails();
    void executePoolWithoutModuleFinishesPool();
    void executePoolBracketsHandOver();
    void executeEmptyPoolStillSignals();
};

void TstConnectionHub::openUnknownTypeFailsAndKeepsCurrent()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome first;
    hub.openConnection(0, observedToken(&first));
    QTRY_VERIFY(first.completed);

    Outcome wrong;
    // No module is registered for type 5. The request fails, yet the module opened for type 0 must
    // remain the current one.
    hub.openConnection(5, observedToken(&wrong));
    QTRY_COMPARE(wrong.code, -1);
    QCOMPARE(wrong.message, QStringLiteral("Wrong connection type"));
    QCOMPARE(hub.currentModule(), &module);
}

void TstConnectionHub::secondRegistrationReplacesFirst()
{
    ConnectionHub hub;
    FakeModule first;
    FakeModule second;
    hub.registerConnectionModule(0, &first);
    // Same type as the line above, so this module takes the place of the first, whose open count
    // must stay at 0.
    hub.registerConnectionModule(0, &second);
    Outcome outcome;
    hub.openConnection(0, observedToken(&outcome));
    QTRY_VERIFY(outcome.completed);
    QCOMPARE(first.opens, 0);
    QCOMPARE(second.opens, 1);
}

void TstConnectionHub::openForwardsConnectionOpened()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    QString portSeen;
    // The map is passed as a pointer to the token's own attributes, so the value is copied out
    // while the signal is being delivered.
    connect(&hub, &ConnectionHub::connectionOpened, this, [&](QVariantMap *attributes) {
        portSeen = attributes->value(QStringLiteral("ConnectionString")).toString();
    });
    Token *token = Token::Trier({});
    token->attributes()->insert(QStringLiteral("ConnectionString"), QStringLiteral("/dev/ttyUSB0"));
    hub.openConnection(0, token);
    // No waiting is needed, because the module emits connectionOpened inside openConnection and
    // the hub passes it straight on.
    QCOMPARE(portSeen, QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(module.isConnected());
}

void TstConnectionHub::retryAfterFailedOpenForwardsOnce()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    QSignalSpy opened(&hub, &ConnectionHub::connectionOpened);
    QSignalSpy closed(&hub, &ConnectionHub::connectionClosed);
    QSignalSpy lost(&hub, &ConnectionHub::disconnected);

    module.failOpen = true;
    Outcome failed;
    hub.openConnection(0, observedToken(&failed));
    QTRY_COMPARE(failed.code, -1);
    // A failed open does not drop the module; the second attempt therefore meets a module that is
    // already current.
    QCOMPARE(hub.currentModule(), &module);

    module.failOpen = false;
    Outcome retried;
    hub.openConnection(0, observedToken(&retried));
    QTRY_VERIFY(retried.completed);
    // If the second attempt connected the module's signals again, this count and those of
    // disconnected and connectionClosed would be 2 instead of 1.
    QCOMPARE(opened.count(), 1);
    emit module.disconnected();
    QCOMPARE(lost.count(), 1);

    Outcome closing;
    hub.closeConnection(observedToken(&closing));
    QTRY_VERIFY(closing.completed);
    QCOMPARE(closed.count(), 1);
}

void TstConnectionHub::closeForwardsThenDetaches()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome open;
    hub.openConnection(0, observedToken(&open));
    QTRY_VERIFY(open.completed);

    QSignalSpy closed(&hub, &ConnectionHub::connectionClosed);
    QSignalSpy opened(&hub, &ConnectionHub::connectionOpened);
    Outcome closing;
    Token *token = observedToken(&closing);
    token->attributes()->insert(QStringLiteral("Command"), 1);
    hub.closeConnection(token);
    // The module's connectionClosed must reach the hub's listeners before the hub lets go of the
    // module. The token's own callback still waits for the event loop, so closing.completed is
    // false at this point.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!closing.completed);
    QTRY_VERIFY(closing.completed);
    // Checked after the token's callback has run; by then a successful close must have cleared the
    // current module.
    QVERIFY(hub.currentModule() == nullptr);

    // The old module no longer reaches the hub's listeners, and requests are refused.
    emit module.connectionOpened(nullptr);
    QCOMPARE(opened.count(), 0);
    Outcome late;
    hub.executeToken(observedToken(&late));
    QTRY_COMPARE(late.message, QStringLiteral("Wrong connection type"));
    QVERIFY(module.executed.isEmpty());
}

void TstConnectionHub::failedCloseKeepsModule()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome open;
    hub.openConnection(0, observedToken(&open));
    QTRY_VERIFY(open.completed);

    // Set only after the open has succeeded, so the hub has a current module when the close is
    // refused.
    module.failClose = true;
    Outcome closing;
    hub.closeConnection(observedToken(&closing));
    QTRY_COMPARE(closing.message, QStringLiteral("close failed"));
    QVERIFY(!closing.completed);
    QCOMPARE(hub.currentModule(), &module);
    QSignalSpy lost(&hub, &ConnectionHub::disconnected);
    emit module.disconnected();
    // The module is not only still current, its signals are still forwarded too.
    QCOMPARE(lost.count(), 1);
}

void TstConnectionHub::closeWithoutModuleFails()
{
    ConnectionHub hub;
    Outcome outcome;
    hub.closeConnection(observedToken(&outcome));
    QTRY_COMPARE(outcome.code, -1);
    QCOMPARE(outcome.message, QStringLiteral("Wrong connection type"));
}

void TstConnectionHub::executeTokenWithoutModuleFails()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome outcome;
    Token *token = observedToken(&outcome);
    QSignalSpy destroyed(token, &QObject::destroyed);
    // The module is registered but was never opened. Registration alone does not make it current,
    // so the token is refused and the module never sees it.
    hub.executeToken(token);
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(outcome.code, -1);
    QCOMPARE(outcome.message, QStringLiteral("Wrong connection type"));
    QVERIFY(module.executed.isEmpty());
}

void TstConnectionHub::executePoolWithoutModuleFinishesPool()
{
    ConnectionHub hub;
    QSignalSpy started(&hub, &ConnectionHub::executeStarted);
    QSignalSpy handed(&hub, &ConnectionHub::executeFinished);
    QStringList errors;
    // Both flags start opposite to the expected result, so the pool's callback has to run to set
    // them.
    bool finished = false;
    bool completed = true;
    TokenPool *pool = TokenPool::Create([&](TokenPool *p) {
        finished = true;
        completed = p->isCompleted();
    });
    const auto onError = [&](Token *, int, const QString &message) { errors << message; };
    pool->createToken({}, {}, onError);
    TokenPool *child = pool->createChildPool();
    child->createToken({}, {}, onError);
    child->setConstructed();
    pool->setConstructed();
    QSignalSpy destroyed(pool, &QObject::destroyed);

    hub.executeTokenPool(pool);

    QTRY_COMPARE(destroyed.count(), 1);
    QVERIFY(finished);
    QVERIFY(!completed);
    // One message comes from the pool's own token and one from the token in its child pool: the
    // refusal has to reach every level, or the pool would never finish.
    QCOMPARE(errors, QStringList({QStringLiteral("Wrong connection type"), QStringLiteral("Wrong connection type")}));
    // A refused pool was not handed over, so neither of the two signals may appear.
    QCOMPARE(started.count(), 0);
    QCOMPARE(handed.count(), 0);
}

void TstConnectionHub::executePoolBracketsHandOver()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome open;
    hub.openConnection(0, observedToken(&open));
    QTRY_VERIFY(open.completed);

    QStringList order;
    connect(&hub, &ConnectionHub::executeStarted, this, [&] {
        // Writing down how many tokens the module holds shows when each signal comes: 0 before the
        // first token is handed over, 2 after the last.
        order << QStringLiteral("started %1").arg(module.executed.size());
    });
    connect(&hub, &ConnectionHub::executeFinished, this, [&] {
        order << QStringLiteral("handed %1").arg(module.executed.size());
    });
    TokenPool *pool = TokenPool::Create({});
    Token *own = pool->createToken({});
    TokenPool *child = pool->createChildPool();
    Token *inner = child->createToken({});
    child->setConstructed();
    pool->setConstructed();

    hub.executeTokenPool(pool);
    QCOMPARE(order, QStringList({QStringLiteral("started 0"), QStringLiteral("handed 2")}));
    // The child pool's token goes first although own was created earlier.
    QCOMPARE(module.executed, QVector<Token *>({inner, own}));
    QVERIFY(!pool->isFinished());

    QSignalSpy destroyed(pool, &QObject::destroyed);
    QSignalSpy pending(&hub, &ConnectionHub::exchangesPending);
    // The pool counts as one exchange, even though it holds two tokens.
    QCOMPARE(hub.pendingExchanges(), 1);
    // A single token alongside: the exchanges end when the pool and the token have both ended.
    auto single = std::make_shared<Outcome>();
    Token *alone = observedToken(single.get());
    hub.executeToken(alone);
    QCOMPARE(hub.pendingExchanges(), 2);
    inner->setCompleted();
    own->setCompleted();
    QTRY_COMPARE(destroyed.count(), 1);
    // The end of the pool lowers the count from 2 to 1. As one exchange remains, exchangesPending
    // must stay silent.
    QTRY_COMPARE(hub.pendingExchanges(), 1);
    QVERIFY(pending.isEmpty());
    // The last token handed over is the single one. A failure ends an exchange just as a
    // completion does, so the count drops to 0 and the signal arrives once, with false.
    module.executed.takeLast()->setErrorOccurred(-1, QStringLiteral("Expired on waiting answer from device"));
    QTRY_COMPARE(pending.count(), 1);
    QCOMPARE(pending.first().at(0).toBool(), false);
    QCOMPARE(hub.pendingExchanges(), 0);
}

void TstConnectionHub::executeEmptyPoolStillSignals()
{
    ConnectionHub hub;
    FakeModule module;
    hub.registerConnectionModule(0, &module);
    Outcome open;
    hub.openConnection(0, observedToken(&open));
    QSignalSpy started(&hub, &ConnectionHub::executeStarted);
    QSignalSpy handed(&hub, &ConnectionHub::executeFinished);
    TokenPool *pool = TokenPool::Create({});
    // With no tokens to hand over, both signals must still come, once each and within the call, so
    // that listeners waiting for the pair are not left hanging.
    pool->setConstructed();
    hub.executeTokenPool(pool);
    QCOMPARE(started.count(), 1);
    QCOMPARE(handed.count(), 1);
}

QTEST_GUILESS_MAIN(TstConnectionHub)
#include "tst_ConnectionHub.moc"
