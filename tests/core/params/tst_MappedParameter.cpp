/*
 * Checks how a MappedParameter works with the tokens it hands out. A test takes a receive or send
 * token, completes or fails it by hand in place of real communication, then watches the
 * parameter's signals and value. Token results are awaited with QTRY_COMPARE, which keeps the
 * event loop running. Pooled tokens must be taken before the pool's setConstructed. The last tests
 * cover lifetimes: a token that outlives its parameter, and a device that deletes its parameters.
 */
#include "async/Token.h"
#include "async/TokenPool.h"
#include "hub/CoreContent.h"
#include "params/DeviceBase.h"
#include "params/MappedParameter.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A device with two parameters, for ownership.
class TwoParameterDevice : public DeviceBase
{
public:
    explicit TwoParameterDevice(int address)
        : DeviceBase(address)
    {
        // A virtual call in a constructor reaches the override of the class being constructed,
        // here the one below; an override in a class derived further would not run.
        initParameters();
    }
    void initParameters() override
    {
        for (unsigned long key : {513UL, 514UL})
            m_parameterMap.insert(key, new MappedParameter(address(), key, 0.0));
    }
    QVector<MappedParameter *> parameters(const QVector<unsigned long> &keys) override
    {
        QVector<MappedParameter *> found;
        for (unsigned long key : keys) {
            // Unknown keys are skipped, so the result can be shorter than the list of keys.
            if (m_parameterMap.contains(key))
                found << m_parameterMap.value(key);
        }
        return found;
    }
};

} // namespace

class TstMappedParameter : public QObject
{
    Q_OBJECT

private slots:
    void defaultBeforeAnyRead();
    void errorResetsOnlyWithFlag_data();
    void errorResetsOnlyWithFlag();
    void partialCompletions_data();
    void partialCompletions();
    void readTokenAttributes();
    void sendTokenCarriesValueAtCall();
    void sentAndPooledTokens();
    void setValueAlwaysSignals();
    void outlivedTokenDoesNotTouchParameter();
    void deviceDeletesItsParameters();
};

void TstMappedParameter::defaultBeforeAnyRead()
{
    // Nothing has been received, so value() must give the default with its type, a double.
    const MappedParameter parameter(3, 513, QVariant(0.0), ParameterType::SupressErrorMessage);
    QCOMPARE(parameter.value().userType(), int(QMetaType::Double));
    QCOMPARE(parameter.value().toDouble(), 0.0);
    QVERIFY(parameter.supressErrorMessage());
    QVERIFY(!parameter.isHandlePartially());
}

void TstMappedParameter::errorResetsOnlyWithFlag_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("ResetOnError") << true;
    QTest::newRow("no flag") << false;
}

void TstMappedParameter::errorResetsOnlyWithFlag()
{
    QFETCH(bool, reset);
    MappedParameter parameter(1, 513, QVariant(0.0), reset ? ParameterTypes(ParameterType::ResetOnError) : ParameterTypes());
    QSignalSpy received(&parameter, &MappedParameter::valueReceived);
    QSignalSpy errors(&parameter, &MappedParameter::errorOccurred);

    parameter.receiveToken()->setCompleted(QVariant(230.5));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(parameter.value().toDouble(), 230.5);

    parameter.receiveToken()->setErrorOccurred(-1, QStringLiteral("Expired on waiting answer from device"));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toInt(), -1);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Expired on waiting answer from device"));
    // With the flag the value falls back to the default 0.0; without it the last reading, 230.5,
    // stays.
    QCOMPARE(parameter.value().toDouble(), reset ? 0.0 : 230.5);
    // Falling back to the default is not reported as a reception, so the count is still 1.
    QCOMPARE(received.count(), 1);
}

void TstMappedParameter::partialCompletions_data()
{
    QTest::addColumn<bool>("partially");
    QTest::addColumn<bool>("pooled");
    QTest::addColumn<int>("expected");
    // Three partial completions and the final one make 4 signals; without the flag only the final
    // one counts.
    QTest::newRow("HandlePartially") << true << false << 4;
    QTest::newRow("HandlePartially, pooled") << true << true << 4;
    QTest::newRow("no flag") << false << false << 1;
}

void TstMappedParameter::partialCompletions()
{
    QFETCH(bool, partially);
    QFETCH(bool, pooled);
    QFETCH(int, expected);
    MappedParameter parameter(1, 1027, QVariant(0ULL),
                              partially ? ParameterTypes(ParameterType::HandlePartially) : ParameterTypes());
    QSignalSpy received(&parameter, &MappedParameter::valueReceived);
    TokenPool *pool = pooled ? TokenPool::Create({}) : nullptr;
    Token *token = pooled ? parameter.receiveToken(pool) : parameter.receiveToken();
    // The pool is closed only after its token was taken, since a constructed pool gives out no
    // more tokens.
    if (pool)
        pool->setConstructed();
    QSignalSpy handled(token, &Token::partiallyHandled);
    for (int step = 1; step <= 3; ++step) {
        token->setPartiallyCompleted(QVariant(step));
        // Each step is awaited before the next one is set. The token reports partiallyHandled in
        // the rows without the flag too, where the parameter itself stays silent.
        QTRY_COMPARE(handled.count(), step);
    }
    token->setCompleted(QVariant(4));
    QTRY_COMPARE(received.count(), expected);
    QCOMPARE(parameter.value().toInt(), 4);
}

void TstMappedParameter::readTokenAttributes()
{
    MappedParameter parameter(17, 2051, QVariant(1.5));
    TokenPool *pool = TokenPool::Create({});
    // A token must describe the same request whether or not it belongs to a pool.
    for (Token *token : {parameter.receiveToken(), parameter.receiveToken(pool)}) {
        const CoreContent content(token);
        QCOMPARE(content.address(), 17);
        QCOMPARE(content.key(), 2051UL);
        QCOMPARE(content.direction(), Receive);
        // A receive token carries an int 0 and not the parameter's own value, 1.5.
        QCOMPARE(content.value().userType(), int(QMetaType::Int));
        QCOMPARE(content.value().toInt(), 0);
        token->setCompleted(QVariant(2.0));
    }
    pool->setConstructed();
    // The pool is not deleted by the test: it goes away by itself once it is constructed and its
    // token is done. The spy can still be attached here because that needs the event loop.
    QSignalSpy destroyed(pool, &QObject::destroyed);
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstMappedParameter::sendTokenCarriesValueAtCall()
{
    MappedParameter parameter(2, 4097, QVariant(0));
    parameter.setValue(3);
    Token *token = parameter.sendToken();
    // Changed after the token was taken: the token must still hold 3, the value at the time of the
    // call.
    parameter.setValue(5);
    const CoreContent content(token);
    QCOMPARE(content.direction(), Send);
    QCOMPARE(content.value().toInt(), 3);
    QSignalSpy sent(&parameter, &MappedParameter::valueSent);
    token->setCompleted(QByteArray("echo"));
    QTRY_COMPARE(sent.count(), 1);
    // The reply to a send is not taken as a value, so "echo" leaves the 5 in place.
    QCOMPARE(parameter.value().toInt(), 5);
}

void TstMappedParameter::sentAndPooledTokens()
{
    MappedParameter parameter(2, 4097, QVariant(1));
    QSignalSpy sent(&parameter, &MappedParameter::valueSent);
    QSignalSpy errors(&parameter, &MappedParameter::errorOccurred);
    TokenPool *pool = TokenPool::Create({});
    Token *ok = parameter.sendToken(pool);
    Token *bad = parameter.sendToken(pool);
    pool->setConstructed();
    // Once constructed, the pool accepts no token and both calls return null, which callers have
    // to expect.
    QVERIFY(parameter.sendToken(pool) == nullptr);
    QVERIFY(parameter.receiveToken(pool) == nullptr);
    QSignalSpy finished(pool, &TokenPool::finished);
    ok->setCompleted();
    bad->setErrorOccurred(-1, QStringLiteral("Control sum error"));
    // A failed token counts as done: the pool finishes once, after one success and one error.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(errors.count(), 1);
}

void TstMappedParameter::setValueAlwaysSignals()
{
    MappedParameter parameter(1, 525, QVariant(50));
    QSignalSpy received(&parameter, &MappedParameter::valueReceived);
    parameter.setValue(50);
    // Setting the value already held still signals, so two calls with 50 give two signals, both
    // before setValue returns.
    parameter.setValue(50);
    QCOMPARE(received.count(), 2);
}

void TstMappedParameter::outlivedTokenDoesNotTouchParameter()
{
    auto *parameter = new MappedParameter(1, 257, QVariant(QByteArray()));
    Token *token = parameter->receiveToken();
    QSignalSpy destroyed(token, &QObject::destroyed);
    delete parameter;
    // The parameter is gone by now; completing the token must neither reach it nor stop the token
    // from deleting itself.
    token->setCompleted(QByteArray("late"));
    QTRY_COMPARE(destroyed.count(), 1);
}

void TstMappedParameter::deviceDeletesItsParameters()
{
    auto *device = new TwoParameterDevice(4);
    // The device has no key 515, so three keys give two parameters.
    const QVector<MappedParameter *> parameters = device->parameters({513, 514, 515});
    QCOMPARE(parameters.size(), 2);
    // The spies have to be attached before the device is deleted, as the pointers are dangling
    // afterwards.
    QSignalSpy first(parameters.at(0), &QObject::destroyed);
    QSignalSpy second(parameters.at(1), &QObject::destroyed);
    delete device;
    // Compared without waiting: the parameters must be deleted within the device's destruction,
    // not later from the event loop.
    QCOMPARE(first.count(), 1);
    QCOMPARE(second.count(), 1);
}

QTEST_GUILESS_MAIN(TstMappedParameter)
#include "tst_MappedParameter.moc"
