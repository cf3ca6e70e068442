/*
 * Checks how a tree of tabs is built, shown, hidden and activated, and how connection and alarm
 * signals travel through it. A small manager builds the tree over pages that write what happens to
 * them into a shared string list, so most checks compare that log or the tab captions. Qt Test
 * runs init() before and cleanup() after each test function, which gives every test its own hub,
 * device model, polling engine and tree. Tests that need visible tabs go through buildAndShow(),
 * because tabs are inserted only after a build.
 */
#include "ProbePage.h"
#include "params/FakeDeviceModel.h"

#include "hub/ConnectionHub.h"
#include "params/TimeManager.h"
#include "widgets/WidgetList.h"
#include "widgets/WidgetManagerBase.h"
#include "widgets/WidgetTab.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The tree: root [A (1), B (2), C (1), L (1) [D (1), E (2), F (1)]]. Every page asks for a start reading,
// so each activation that reaches the running polling shows as "<page> busy" in the log.
class TestManager : public WidgetManagerBase
{
public:
    TestManager(TimeManager *time, QStringList *log)
        : WidgetManagerBase(time)
    {
        // The root's flag 0xFF shares a bit with both masks used in the tree, 1 and 2.
        auto *root = new WidgetList(QStringLiteral("root"), 0xFF, this);
        m_root = root;
        for (const auto &entry : QVector<QPair<QString, unsigned>>{{"A", 1}, {"B", 2}, {"C", 1}})
            root->append(tab(entry.first, entry.second, time, log));
        list = new WidgetList(QStringLiteral("L"), 1, this);
        for (const auto &entry : QVector<QPair<QString, unsigned>>{{"D", 1}, {"E", 2}, {"F", 1}})
            list->append(tab(entry.first, entry.second, time, log));
        root->append(list);
        // Signals emitted on the manager enter the tree at the root. The connection tests rely on
        // these two lines to reach the pages.
        connect(this, &WidgetManagerBase::connected, root, &WidgetTabBase::connected);
        connect(this, &WidgetManagerBase::disconnected, root, &WidgetTabBase::disconnected);
    }
    // Runs before the maps and the base class are destroyed, so the manager is still there while
    // the tree goes.
    ~TestManager() override { delete m_root; }

    WidgetTab *tab(const QString &name, unsigned flag, TimeManager *time, QStringList *log)
    {
        auto *page = new ProbePage(name, log, time);
        pages.insert(name, page);
        // The start key is what makes an activation visible: a page without one is never marked
        // busy and would log nothing.
        time->registerTabOnStart(page, {1025});
        auto *entry = new WidgetTab(name, flag, page, this);
        tabs.insert(name, entry);
        return entry;
    }
    // The cast holds because the constructor stores a WidgetList in m_root.
    WidgetList *rootList() const { return static_cast<WidgetList *>(m_root); }

    // Both maps are keyed by the names A to F and filled by tab(). The two lists are not in them;
    // L is reached through the member list and the root through rootList().
    QMap<QString, ProbePage *> pages;
    QMap<QString, WidgetTab *> tabs;
    WidgetList *list = nullptr;
};

// Returns the captions from left to right, so one comparison checks both which tabs are present
// and their order.
QStringList captions(QTabWidget *tabs)
{
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

} // namespace

class TstTabFramework : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showBeforeBuildInsertsNothing();
    void showAndHideByMask();
    void activationsDuringTabChangesStayAway();
    void listActivationCountsShownChildren();
    void connectionReachesEveryPage();
    void alarmsMarkTabs();
    void emptyListIsHarmless();

private:
    QTabWidget *buildAndShow(unsigned mask);

    // The pages keep a pointer to this list and write to it, so it has to outlive them.
    QStringList m_log;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<FakeDeviceModel> m_model;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<TestManager> m_manager;
    QTabWidget *m_top = nullptr;
};

void TstTabFramework::init()
{
    m_log.clear();
    m_hub = std::make_unique<ConnectionHub>();
    m_model = std::make_unique<FakeDeviceModel>();
    // Without a current device a start reading still marks the page busy, which is enough for the
    // log; no module has to be registered with the hub.
    m_model->hasCurrent = false;
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_model.get());
    m_manager = std::make_unique<TestManager>(m_time.get(), &m_log);
    m_top = nullptr;
}

void TstTabFramework::cleanup()
{
    // Takes things down in the reverse order of init(), since the manager was given the polling
    // engine and the engine the hub and the model.
    m_manager.reset();
    m_time.reset();
    m_model.reset();
    m_hub.reset();
}

QTabWidget *TstTabFramework::buildAndShow(unsigned mask)
{
    m_top = qobject_cast<QTabWidget *>(m_manager->build(nullptr));
    // Both calls are needed to reach a mask: showTabs() inserts the tabs whose flag matches,
    // hideTabs() removes those whose flag does not.
    m_manager->showTabs(mask);
    m_manager->hideTabs(mask);
    return m_top;
}

void TstTabFramework::showBeforeBuildInsertsNothing()
{
    // The second argument is the position for the next tab and the result the position after it.
    // Nothing was inserted, so 3 comes back unchanged.
    QCOMPARE(m_manager->tabs.value("A")->showTabs(1, 3), 3);
    QVERIFY(!m_manager->tabs.value("A")->isVisible());
}

void TstTabFramework::showAndHideByMask()
{
    QTabWidget *top = buildAndShow(3);
    QTabWidget *inner = m_manager->list->innerTabWidget();
    QCOMPARE(captions(top), QStringList({"A", "B", "C", "L"}));
    QCOMPARE(captions(inner), QStringList({"D", "E", "F"}));
    QCOMPARE(m_manager->tabs.value("C")->index(), 2);

    // Showing the same mask again must not insert a tab twice.
    m_manager->showTabs(3);
    m_manager->hideTabs(3);
    QCOMPARE(captions(top), QStringList({"A", "B", "C", "L"}));

    // Mask 1 drops B and E, which have flag 2. C and F each move from index 2 to 1, and a hidden
    // tab reports -1.
    m_manager->showTabs(1);
    m_manager->hideTabs(1);
    QCOMPARE(captions(top), QStringList({"A", "C", "L"}));
    QCOMPARE(captions(inner), QStringList({"D", "F"}));
    QCOMPARE(m_manager->tabs.value("A")->index(), 0);
    QCOMPARE(m_manager->tabs.value("C")->index(), 1);
    QCOMPARE(m_manager->tabs.value("B")->index(), -1);
    QCOMPARE(m_manager->tabs.value("F")->index(), 1);

    // B has to return between A and C, not at the end.
    m_manager->showTabs(3);
    m_manager->hideTabs(3);
    QCOMPARE(captions(top), QStringList({"A", "B", "C", "L"}));
    QCOMPARE(m_manager->tabs.value("B")->index(), 1);
    QCOMPARE(m_manager->tabs.value("C")->index(), 2);
    QCOMPARE(captions(inner), QStringList({"D", "E", "F"}));

    // L has flag 1, so mask 2 hides it together with E, although E itself matches.
    m_manager->showTabs(2);
    m_manager->hideTabs(2);
    QCOMPARE(captions(top), QStringList({"B"}));
    QVERIFY(!m_manager->list->isVisible());
}

void TstTabFramework::activationsDuringTabChangesStayAway()
{
    // Polling must run, or stray activations would leave no trace. The long interval keeps timer
    // ticks out of the test.
    m_time->start(60000);
    QTabWidget *top = buildAndShow(1);
    // QTabWidget changes its current tab by itself while tabs come and go; such changes must not
    // activate a page.
    m_manager->showTabs(3);
    m_manager->hideTabs(3);
    QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(", ")));

    m_manager->activate();
    QCOMPARE(m_log, QStringList({"A busy"}));
    m_log.clear();

    top->setCurrentIndex(2);
    QCOMPARE(m_log.first(), QStringLiteral("C busy"));
    m_log.clear();
    // Index 3 is L, which passes the activation on to D, its current child.
    top->setCurrentIndex(3);
    QCOMPARE(m_log.first(), QStringLiteral("D busy"));
    m_log.clear();
    m_manager->list->innerTabWidget()->setCurrentIndex(2);
    QCOMPARE(m_log.first(), QStringLiteral("F busy"));
}

void TstTabFramework::listActivationCountsShownChildren()
{
    m_time->start(60000);
    buildAndShow(1); // L shows D and F; E is hidden
    m_log.clear();
    // Index 1 counts shown children: D is 0 and F is 1. Counting the hidden E would pick the wrong
    // page.
    m_manager->list->activate(1);
    QCOMPARE(m_log.first(), QStringLiteral("F busy"));
    m_log.clear();
    // Neither 5 nor -1 is a position among the two shown children; both calls still activate F.
    m_manager->list->activate(5);
    QCOMPARE(m_log.first(), QStringLiteral("F busy"));
    m_log.clear();
    m_manager->list->activate(-1);
    QCOMPARE(m_log.first(), QStringLiteral("F busy"));
}

void TstTabFramework::connectionReachesEveryPage()
{
    // B and E stay hidden under mask 1, yet their pages must hear of the connection too.
    buildAndShow(1);
    QVariantMap attributes{{QStringLiteral("ConnectionString"), QStringLiteral("/dev/ttyUSB0")}};
    emit m_manager->connected(&attributes);
    QCOMPARE(m_log, QStringList({"A connect /dev/ttyUSB0", "B connect /dev/ttyUSB0", "C connect /dev/ttyUSB0",
                                 "D connect /dev/ttyUSB0", "E connect /dev/ttyUSB0", "F connect /dev/ttyUSB0"}));
    QVERIFY(m_manager->pages.value("E")->connectedNow());
    m_log.clear();
    emit m_manager->disconnected();
    QCOMPARE(m_log.size(), 6);
    QVERIFY(!m_manager->pages.value("A")->connectedNow());
}

void TstTabFramework::alarmsMarkTabs()
{
    // With mask 1 the top row is A, C, L and the inner one D, F, so both C and F sit at index 1.
    QTabWidget *top = buildAndShow(1);
    QTabWidget *inner = m_manager->list->innerTabWidget();
    QSignalSpy rootAlarm(m_manager->rootList(), &WidgetTabBase::alarmTriggered);
    QSignalSpy listAlarm(m_manager->list, &WidgetTabBase::alarmTriggered);

    QVERIFY(top->tabIcon(1).isNull());
    emit m_manager->pages.value("C")->alarmTriggered();
    QVERIFY(!top->tabIcon(1).isNull());
    QVERIFY(top->tabIcon(0).isNull());
    QCOMPARE(rootAlarm.count(), 0);

    // L passes the alarm of its child on once, while the root emits nothing for either alarm.
    emit m_manager->pages.value("F")->alarmTriggered();
    QVERIFY(!inner->tabIcon(1).isNull());
    QCOMPARE(listAlarm.count(), 1);
    QCOMPARE(rootAlarm.count(), 0);
}

void TstTabFramework::emptyListIsHarmless()
{
    WidgetList list(QStringLiteral("empty"), 1, m_manager.get());
    QTabWidget outer;
    QVERIFY(list.build(&outer, nullptr) != nullptr);
    list.activate(0);
    list.activate(-1);
    // Even without children the list takes a place when its flag matches, so position 0 becomes 1.
    QCOMPARE(list.showTabs(1, 0), 1);
    list.hideTabs(2);
    QVERIFY(!list.isVisible());
}

QTEST_MAIN(TstTabFramework)
#include "tst_TabFramework.moc"
