#include "pages/PageFixture.h"

#include "devices/DevicePoller.h"
#include "hub/CoreContent.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The exchanges the fake bus was handed and has not ended, with one key.
QVector<Token *> kept(FakeModule &module, unsigned long key)
{
    QVector<Token *> found;
    for (Token *token : qAsConst(module.executed)) {
        if (CoreContent(token).key() == key)
            found.append(token);
    }
    return found;
}

} // namespace

// Presence polling without widgets, over a bus that ends exchanges only when the test says so.
class TstDevicePoller : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answeredPingLeadsToOneReading();
    void silentDeviceIsNotPingedTwice();
    void exchangeThatNeverEndsIsGivenUp();
    void closedConnectionForgetsWhatWasUnderWay();

private:
    void tick() { m_fixture->time->start(60000); } // one tick now, the next one far away
    int count(unsigned long key) const { return kept(*m_fixture->module, key).size(); }
    // Ends every exchange of the bus as a device that answers would.
    void answerAll();

    std::unique_ptr<PageFixture> m_fixture;
    std::unique_ptr<DevicePoller> m_poller;
};

void TstDevicePoller::init()
{
    m_fixture = std::make_unique<PageFixture>();
    m_fixture->devices->addDevice(2, QStringLiteral("B"));
    m_poller = std::make_unique<DevicePoller>(m_fixture->hub.get(), m_fixture->core->slotManager.get(),
                                              m_fixture->devices.get(), m_fixture->time.get());
}

void TstDevicePoller::cleanup()
{
    m_fixture->time->stop();
    m_fixture->finishPending();
    m_poller.reset();
    m_fixture.reset();
}

void TstDevicePoller::answerAll()
{
    const QVector<Token *> tokens = m_fixture->module->executed;
    m_fixture->module->executed.clear();
    for (Token *token : tokens)
        token->setCompleted(QVariant(int(0)));
}

void TstDevicePoller::answeredPingLeadsToOneReading()
{
    tick();
    QCOMPARE(count(Keys::Ping), 2);
    const QVector<int> readKeys = KeyUtils::groupKeys(Keys::InformationGroup) + KeyUtils::groupKeys(Keys::CoreGroup);
    answerAll();
    // Both devices answered: each is read once, and is not pinged while its reading is under way.
    QTRY_COMPARE(m_fixture->module->executed.size(), 2 * readKeys.size());
    for (int key : readKeys)
        QCOMPARE(count(key), 2);
    tick();
    QCOMPARE(count(Keys::Ping), 0);
    QCOMPARE(m_poller->pendingCount(), 2);
    answerAll();
    QTRY_COMPARE(m_poller->pendingCount(), 0);
    tick();
    QCOMPARE(count(Keys::Ping), 2);
}

void TstDevicePoller::silentDeviceIsNotPingedTwice()
{
    tick();
    QCOMPARE(count(Keys::Ping), 2);
    // Device 2 answers, device 1 stays silent: only device 2 is polled on.
    Token *silent = kept(*m_fixture->module, Keys::Ping).first();
    QCOMPARE(CoreContent(silent).address(), 1);
    m_fixture->module->executed.removeOne(silent);
    answerAll();
    QTRY_VERIFY(!m_fixture->module->executed.isEmpty());
    answerAll();
    QTRY_COMPARE(m_poller->pendingCount(), 1);
    for (int round = 0; round < 3; ++round) {
        tick();
        const QVector<Token *> pings = kept(*m_fixture->module, Keys::Ping);
        QCOMPARE(pings.size(), 1);
        QCOMPARE(CoreContent(pings.first()).address(), 2);
        answerAll();
        QTRY_VERIFY(!m_fixture->module->executed.isEmpty());
        answerAll();
        QTRY_COMPARE(m_poller->pendingCount(), 1);
    }
    // Its ping fails at last: it is pinged again on the next tick, once the unit that answers has been read, so
    // that its reply wait never holds up the other's.
    silent->setErrorOccurred(-1, QStringLiteral("Expired on waiting answer from device"));
    QTRY_COMPARE(m_poller->pendingCount(), 0);
    tick();
    QCOMPARE(count(Keys::Ping), 1);
    QCOMPARE(CoreContent(kept(*m_fixture->module, Keys::Ping).first()).address(), 2);
    answerAll();
    QTRY_VERIFY(!m_fixture->module->executed.isEmpty());
    QCOMPARE(count(Keys::Ping), 0);
    answerAll();
    QTRY_COMPARE(count(Keys::Ping), 1);
    QCOMPARE(CoreContent(kept(*m_fixture->module, Keys::Ping).first()).address(), 1);
}

void TstDevicePoller::exchangeThatNeverEndsIsGivenUp()
{
    m_fixture->devices->removeDevice(0); // device 2 alone
    m_poller->setPendingLimit(300);
    QSignalSpy givenUp(m_poller.get(), &DevicePoller::exchangeGivenUp);
    tick();
    answerAll();
    // The reading is handed to the bus and never ends.
    QTRY_VERIFY(!m_fixture->module->executed.isEmpty());
    const QVector<Token *> stuck = m_fixture->module->executed;
    m_fixture->module->executed.clear();
    tick();
    QCOMPARE(count(Keys::Ping), 0);
    QCOMPARE(givenUp.count(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^device #2: a reading under way for")));
    QTRY_VERIFY_WITH_TIMEOUT((tick(), count(Keys::Ping) == 1), 5000);
    QCOMPARE(givenUp.count(), 1);
    QCOMPARE(givenUp.first().at(0).toInt(), 2);
    // The old reading ends late: it does not clear the ping now under way, so no second ping is sent.
    for (Token *token : stuck)
        token->setErrorOccurred(-1, QStringLiteral("clear queue"));
    QTest::qWait(50);
    QCOMPARE(m_poller->pendingCount(), 1);
    tick();
    QCOMPARE(count(Keys::Ping), 1);
}

void TstDevicePoller::closedConnectionForgetsWhatWasUnderWay()
{
    tick();
    QCOMPARE(m_poller->pendingCount(), 2);
    QSignalSpy closed(m_fixture->hub.get(), &ConnectionHub::connectionClosed);
    m_fixture->hub->closeConnection(Token::Empty());
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(m_poller->pendingCount(), 0);
}

QTEST_MAIN(TstDevicePoller)
#include "tst_DevicePoller.moc"
