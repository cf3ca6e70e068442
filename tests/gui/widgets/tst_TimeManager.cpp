/*
 * Checks the order and timing of what the polling engine does when a page is activated, when
 * polling starts and when the timer fires. Reads travel from the engine through a hub to a fake
 * module, which logs them and holds their tokens until a test answers them. Pages, additions and
 * module write to one shared log, so a single comparison shows the order of steps across them.
 * Page P has keys and additions registered, page Q has none and serves as the contrast.
 */
#include "FakeDeviceModel.h"
#include "ProbePage.h"
#include "hub/FakeModule.h"

#include "async/Token.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "params/TimeManager.h"

#include <QtTest>

#include <memory>

// The polling engine with a fake device list and a fake module that logs every read it is handed.
class TstTimeManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tickOrder();
    void activateWhileStoppedReadsNothing();
    void activateWhileRunningReadsAndRestarts();
    void busyAroundStartReading();
    void pageWithoutStartKeysStaysIdle();
    void noCurrentDeviceReturnsToIdle();
    void laterRegistrations();
    void restartWithOtherInterval();

private:
    // Shared by the module, both pages and the additions, which write to it through pointers or a
    // captured this.
    QStringList m_log;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<FakeDeviceModel> m_model;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<ProbePage> m_page;
    std::unique_ptr<ProbePage> m_other;
};

void TstTimeManager::init()
{
    m_log.clear();
    m_module = std::make_unique<FakeModule>();
    m_module->log = &m_log;
    m_hub = std::make_unique<ConnectionHub>();
    // The module must be registered and its connection opened before polling starts, otherwise the
    // reads would have nowhere to go.
    m_hub->registerConnectionModule(0, m_module.get());
    m_hub->openConnection(0, Token::Empty());
    m_model = std::make_unique<FakeDeviceModel>();
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_model.get());
    m_page = std::make_unique<ProbePage>(QStringLiteral("P"), &m_log, m_time.get());
    m_other = std::make_unique<ProbePage>(QStringLiteral("Q"), &m_log, m_time.get());
    // Key 1025 is read once per start reading, 513 and 514 at each timer reading. The log tells
    // the two phases apart by these numbers.
    m_time->registerTabOnStart(m_page.get(), {1025});
    m_time->registerTabOnTimer(m_page.get(), {513, 514});
    m_time->registerAdditionOnStart(m_page.get(), {[this] { m_log << QStringLiteral("start addition"); }});
    m_time->registerAdditionOnTimer(m_page.get(), {[this] { m_log << QStringLiteral("timer addition"); }});
}

void TstTimeManager::cleanup()
{
    // Ends what the fake bus kept, while the pages its pools report to are still there.
    m_module->failUnfinished();
    // Answering tokens can post events, and handling those can post more, hence several rounds.
    // Deferred deletions are requested by type because the plain call leaves them to an event
    // loop.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_time.reset();
    m_page.reset();
    m_other.reset();
    m_model.reset();
    // The hub was given a raw pointer to the module, so it goes first.
    m_hub.reset();
    m_module.reset();
}

void TstTimeManager::tickOrder()
{
    const auto pre = [this] { m_log << QStringLiteral("pre"); };
    m_time->registerPreAddition(pre);
    // The same callable registered twice runs twice; registrations are not merged.
    m_time->registerPreAddition(pre);
    m_time->registerPostAddition([this] { m_log << QStringLiteral("post"); });
    // While stopped, this only selects the page. start() then does the start reading and a first
    // timer reading at once, without waiting for the interval.
    m_time->activate(m_page.get());
    m_time->start(60000);
    const QStringList expected = {
        QStringLiteral("start addition"), QStringLiteral("P busy"),         QStringLiteral("read 1025"),
        QStringLiteral("pre"),            QStringLiteral("pre"),            QStringLiteral("timer addition"),
        QStringLiteral("read 513"),       QStringLiteral("read 514"),       QStringLiteral("post"),
    };
    // "post" follows the handing over of the reads, not their answers: the module still holds the
    // tokens unanswered at this point.
    QCOMPARE(m_log, expected);
    QVERIFY(m_time->isActive());
    QCOMPARE(m_time->interval(), 60000);

    // Pre-additions run even for a page without timer keys.
    m_log.clear();
    m_time->activate(m_other.get());
    QCOMPARE(m_log, QStringList({QStringLiteral("pre"), QStringLiteral("pre"), QStringLiteral("post")}));

    m_log.clear();
    // With the additions cleared and no keys registered for Q, an activation leaves no trace in
    // the log.
    m_time->clearPreAdditions();
    m_time->clearPostAdditions();
    m_time->activate(m_other.get());
    QVERIFY(m_log.isEmpty());
}

void TstTimeManager::activateWhileStoppedReadsNothing()
{
    m_time->activate(m_page.get());
    QVERIFY(m_log.isEmpty());
    QVERIFY(!m_time->isActive());
    m_time->start(5000);
    // Only the start phase is compared here; the timer reading follows it in the same call.
    QCOMPARE(m_log.mid(0, 3), QStringList({QStringLiteral("start addition"), QStringLiteral("P busy"),
                                           QStringLiteral("read 1025")}));
    QVERIFY(m_log.contains(QStringLiteral("read 513")));
    QVERIFY(m_time->isActive());
}

void TstTimeManager::activateWhileRunningReadsAndRestarts()
{
    m_time->activate(m_other.get());
    m_time->start(5000);
    // After one second about 4000 ms remain. Even with 5 % of 5000 ms, that is 250 ms, added, this
    // stays below 4300, so the later value above 4500 can only come from a restart.
    QTest::qWait(1000);
    QVERIFY(m_time->remainingTime() < 4300);
    m_log.clear();
    m_time->activate(m_page.get());
    QVERIFY(m_log.contains(QStringLiteral("read 1025")));
    QVERIFY(m_log.contains(QStringLiteral("read 514")));
    // A coarse timer may be set up to 5 % early.
    QVERIFY(m_time->remainingTime() > 4500);
}

void TstTimeManager::busyAroundStartReading()
{
    m_time->activate(m_page.get());
    m_time->start(60000);
    // Busy is set within start() itself, before any event is processed.
    QCOMPARE(m_page->states, QList<ControlState>({ControlState::Busy}));
    // The start pool holds the one token for 1025; the page is idle only once it has been answered.
    Token *startToken = m_module->executed.first();
    QCOMPARE(CoreContent(startToken).key(), 1025UL);
    // Lets the event loop run, so that an idle state coming too early would show up.
    QTest::qWait(20);
    QCOMPARE(m_page->states.size(), 1);
    startToken->setCompleted(QVariant(4));
    // The idle state arrives through the event loop after the answer, so the check has to wait for
    // it.
    QTRY_COMPARE(m_page->states, QList<ControlState>({ControlState::Busy, ControlState::Idle}));
    // Index 0 was answered above; this answers the timer reads that remain.
    for (int i = 1; i < m_module->executed.size(); ++i)
        m_module->executed.at(i)->setCompleted(QVariant(0));
}

void TstTimeManager::pageWithoutStartKeysStaysIdle()
{
    m_time->activate(m_other.get());
    m_time->start(60000);
    // Gives a delayed state change time to arrive before its absence is checked.
    QTest::qWait(20);
    QVERIFY(m_other->states.isEmpty());
}

void TstTimeManager::noCurrentDeviceReturnsToIdle()
{
    m_model->hasCurrent = false;
    m_time->activate(m_page.get());
    m_time->start(60000);
    // No key is read without a current device, but the page must still leave the busy state rather
    // than stay locked.
    QVERIFY(m_module->executed.isEmpty());
    QTRY_COMPARE(m_page->states, QList<ControlState>({ControlState::Busy, ControlState::Idle}));
}

void TstTimeManager::laterRegistrations()
{
    m_time->activate(m_page.get());
    m_time->start(60000);
    m_log.clear();

    // Keys are looked up at each reading; the last registration wins.
    m_time->registerTabOnTimer(m_page.get(), {515});
    m_time->registerTabOnTimer(m_page.get(), {516});
    // Additions were copied at activation: this one counts from the next activation on.
    m_time->registerAdditionOnTimer(m_page.get(), {[this] { m_log << QStringLiteral("new addition"); }});
    // Runs a tick directly, so the test need not wait 60 seconds. The call is synchronous within
    // one thread, and the log can be compared at once.
    QMetaObject::invokeMethod(m_time.get(), "onTimeout");
    QCOMPARE(m_log, QStringList({QStringLiteral("timer addition"), QStringLiteral("read 516")}));

    m_log.clear();
    // Removes the start keys and with them the busy state, but not the start addition, which is
    // registered separately. The new timer addition has replaced the old one by now.
    m_time->unregisterTabOnStart(m_page.get());
    m_time->activate(m_page.get());
    QCOMPARE(m_log, QStringList({QStringLiteral("start addition"), QStringLiteral("new addition"),
                                 QStringLiteral("read 516")}));
}

void TstTimeManager::restartWithOtherInterval()
{
    m_time->activate(m_page.get());
    m_time->start(60000);
    m_time->stop();
    QVERIFY(!m_time->isActive());
    m_log.clear();
    // A start after a stop repeats the start reading.
    m_time->start(200);
    QCOMPARE(m_log.count(QStringLiteral("read 1025")), 1);
    QCOMPARE(m_time->interval(), 200);
    // One read comes from start() itself and two from timeouts, so about 400 ms suffice. The start
    // key must not be read again by those ticks.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.count(QStringLiteral("read 513")) >= 3, 3000);
    QCOMPARE(m_log.count(QStringLiteral("read 1025")), 1);
}

QTEST_MAIN(TstTimeManager)
#include "tst_TimeManager.moc"
