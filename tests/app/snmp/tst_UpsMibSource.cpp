#include "devices/ReadingsFixture.h"

#include "records/MirroxEnums.h"
#include "snmp/UpsMibSource.h"

#include <QtTest>

#include <memory>

using Oid = UpsMibObjects::Oid;
using Notification = SnmpSubagent::Notification;

namespace {

Oid mib(std::initializer_list<unsigned long> suffix)
{
    Oid oid = UpsMibObjects::Root();
    oid.insert(oid.end(), suffix);
    return oid;
}

// The UPS alarm word with the one alarm of that identifier.
quint64 alarmWord(const char *identifier)
{
    for (int bit = 0; bit < 64; ++bit) {
        if (MirroxEnums::activeAlarmIdentifiers(quint64(1) << bit, 0) == QStringList{QLatin1String(identifier)})
            return quint64(1) << bit;
    }
    qFatal("no alarm %s", identifier);
    return 0;
}

std::vector<Notification> ofTrap(const std::vector<Notification> &told, unsigned long trap)
{
    std::vector<Notification> found;
    for (const Notification &notification : told) {
        if (notification.trap == mib({2, trap}))
            found.push_back(notification);
    }
    return found;
}

const SnmpObjects::Value *binding(const Notification &notification, const Oid &oid)
{
    for (const auto &bound : notification.bindings) {
        if (bound.first == oid)
            return &bound.second;
    }
    return nullptr;
}

} // namespace

// The units' UPS-MIB objects and notifications as their readings change, for unit 1 ("A").
class TstUpsMibSource : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onBatteryToldEachMinute();
    void alarmRowsComeAndGo();
    void batteryTest();
    void testFromTheRecordsBeforeThisRun();
    void staleAndRemovedUnits();
    void silentUnitShowsCommunicationsLost();
    void outputOffIsAnAlarm();
    void wellKnownAlarms_data();
    void wellKnownAlarms();

private:
    void answerAll(uint state, quint64 alarms = 0) { m_site->answerAll(1, state, alarms); }
    const SnmpObjects &objects(const UpsMibSource::Update &update, const char *context = "ups1")
    {
        static const SnmpObjects none;
        const auto found = update.contexts.find(QByteArray(context));
        return found == update.contexts.end() ? none : *found->second;
    }

    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<UpsMibSource> m_source;
};

void TstUpsMibSource::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    m_source = std::make_unique<UpsMibSource>(m_site->page->devices.get(), m_site->statuses);
    m_site->start();
}

void TstUpsMibSource::cleanup()
{
    m_site->stop();
    m_source.reset();
    m_site.reset();
}

void TstUpsMibSource::onBatteryToldEachMinute()
{
    answerAll(4);
    QVERIFY(ofTrap(m_source->update(0).notifications, 1).empty());
    answerAll(5);
    UpsMibSource::Update update = m_source->update(1000);
    std::vector<Notification> told = ofTrap(update.notifications, 1);
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(told[0].context, QByteArray("ups1"));
    // The RFC's bindings: minutes remaining, seconds on battery, the low-battery time.
    QCOMPARE(binding(told[0], mib({1, 2, 3, 0}))->number, 30LL);
    QCOMPARE(binding(told[0], mib({1, 2, 2, 0}))->number, 0LL);
    QCOMPARE(binding(told[0], mib({1, 9, 7, 0}))->number, qlonglong(UnitStatusBoard::DefaultLowBackupTime));
    QCOMPARE(objects(update).get(mib({1, 4, 1, 0}))->number, 5LL);

    QVERIFY(ofTrap(m_source->update(30000).notifications, 1).empty());
    update = m_source->update(61000);
    told = ofTrap(update.notifications, 1);
    QCOMPARE(told.size(), std::size_t(1));
    QCOMPARE(binding(told[0], mib({1, 2, 2, 0}))->number, 60LL);
    QCOMPARE(objects(update).get(mib({1, 2, 2, 0}))->number, 60LL);

    // Back on mains: no time on battery; on battery again: told at once.
    answerAll(4);
    update = m_source->update(62000);
    QVERIFY(ofTrap(update.notifications, 1).empty());
    QCOMPARE(objects(update).get(mib({1, 2, 2, 0}))->number, 0LL);
    answerAll(5);
    QCOMPARE(ofTrap(m_source->update(63000).notifications, 1).size(), std::size_t(1));
}

void TstUpsMibSource::alarmRowsComeAndGo()
{
    answerAll(4, alarmWord("FanFault"));
    UpsMibSource::Update update = m_source->update(500);
    std::vector<Notification> added = ofTrap(update.notifications, 3);
    QCOMPARE(added.size(), std::size_t(1));
    QCOMPARE(binding(added[0], mib({1, 6, 2, 1, 1, 1}))->number, 1LL);
    QVERIFY(binding(added[0], mib({1, 6, 2, 1, 2, 1}))->oid == UpsMibObjects::WellKnownAlarm(UpsMibObjects::FanFailure));
    QCOMPARE(objects(update).get(mib({1, 6, 2, 1, 3, 1}))->number, 50LL);

    // The mains fail: two alarms of the unit count as one "input bad", with the battery mode a row of its own,
    // told by upsTrapOnBattery alone as the RFC has it.
    answerAll(5, alarmWord("FanFault") | alarmWord("MainsVoltAbnormal") | alarmWord("MainsFreqAbnormal"));
    update = m_source->update(1000);
    QCOMPARE(ofTrap(update.notifications, 3).size(), std::size_t(1));
    QVERIFY(binding(ofTrap(update.notifications, 3)[0], mib({1, 6, 2, 1, 2, 2}))->oid
            == UpsMibObjects::WellKnownAlarm(UpsMibObjects::InputBad));
    QCOMPARE(ofTrap(update.notifications, 1).size(), std::size_t(1));
    // Every trap names its unit, for v1 and v2c managers that get no context.
    for (const Notification &told : update.notifications)
        QCOMPARE(binding(told, mib({1, 1, 5, 0}))->text, QByteArray("A"));
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 3LL);
    QCOMPARE(objects(update).get(mib({1, 3, 1, 0}))->number, 1LL);

    // The fan recovers: its row goes, told with its number; the others keep theirs.
    answerAll(5, alarmWord("MainsVoltAbnormal"));
    update = m_source->update(2000);
    const std::vector<Notification> removed = ofTrap(update.notifications, 4);
    QCOMPARE(removed.size(), std::size_t(1));
    QCOMPARE(binding(removed[0], mib({1, 6, 2, 1, 1, 1}))->number, 1LL);
    QVERIFY(ofTrap(update.notifications, 3).empty());
    QVERIFY(!objects(update).get(mib({1, 6, 2, 1, 1, 1})));
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 2LL);
    const Oid *inputRow = nullptr;
    for (const auto &object : objects(update).all()) {
        if (object.second.oid == UpsMibObjects::WellKnownAlarm(UpsMibObjects::InputBad))
            inputRow = &object.first;
    }
    QVERIFY(inputRow);
    const unsigned long inputId = inputRow->back();

    // Mains back, then failing again: a second line bad, a new row number.
    answerAll(4);
    update = m_source->update(3000);
    QCOMPARE(ofTrap(update.notifications, 4).size(), std::size_t(1));
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 0LL);
    answerAll(4, alarmWord("MainsVoltAbnormal"));
    update = m_source->update(4000);
    QCOMPARE(objects(update).get(mib({1, 3, 1, 0}))->number, 2LL);
    const std::vector<Notification> again = ofTrap(update.notifications, 3);
    QCOMPARE(again.size(), std::size_t(1));
    QVERIFY(binding(again[0], mib({1, 6, 2, 1, 1, inputId})) == nullptr);
}

void TstUpsMibSource::testFromTheRecordsBeforeThisRun()
{
    using Result = UpsMibObjects::TestResult;
    answerAll(4);
    const QDateTime ended(QDate(2026, 12, 1), QTime(10, 0, 20));
    m_site->statuses->setLastTest(1, QStringLiteral("Done and error"), ended, 23.4);
    UpsMibSource::Update update = m_source->update(0);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::DoneWarning));
    const QString detail = QString::fromUtf8(objects(update).get(mib({1, 7, 4, 0}))->text);
    QVERIFY2(detail.contains(ended.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                 && detail.contains(QLatin1String("Done and error")) && detail.contains(QLatin1String("23.4 V")),
             qPrintable(detail));
    // A test of this run is told over it.
    answerAll(6);
    update = m_source->update(1000);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::InProgress));
}

void TstUpsMibSource::batteryTest()
{
    using Result = UpsMibObjects::TestResult;
    answerAll(4);
    UpsMibSource::Update update = m_source->update(0);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::NoTests));
    answerAll(6);
    update = m_source->update(1000);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::InProgress));
    QVERIFY(objects(update).get(mib({1, 7, 1, 0}))->oid == UpsMibObjects::TestOid(UpsMibObjects::QuickBatteryTest));
    QCOMPARE(objects(update).get(mib({1, 7, 5, 0}))->number, 100LL);
    // The test in progress is a row of the alarm table, told by upsTrapTestCompleted at its end only.
    QVERIFY(ofTrap(update.notifications, 3).empty());
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 1LL);
    update = m_source->update(4000);
    QCOMPARE(objects(update).get(mib({1, 7, 6, 0}))->number, 300LL);
    QVERIFY(ofTrap(update.notifications, 2).empty());
    answerAll(4);
    update = m_source->update(11000);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::DonePass));
    QVERIFY(ofTrap(update.notifications, 4).empty());
    const std::vector<Notification> completed = ofTrap(update.notifications, 2);
    QCOMPARE(completed.size(), std::size_t(1));
    QCOMPARE(binding(completed[0], mib({1, 7, 3, 0}))->number, qlonglong(Result::DonePass));
    QCOMPARE(binding(completed[0], mib({1, 7, 6, 0}))->number, 1000LL);
    QVERIFY(binding(completed[0], mib({1, 7, 1, 0})));
    QVERIFY(binding(completed[0], mib({1, 7, 2, 0})));
    QCOMPARE(objects(update).get(mib({1, 7, 6, 0}))->number, 1000LL);
    QCOMPARE(objects(update).get(mib({1, 7, 5, 0}))->number, 100LL);

    // An alarm during the next test: a warning.
    answerAll(6);
    m_source->update(20000);
    answerAll(6, alarmWord("InvertorFault"));
    m_source->update(21000);
    answerAll(4);
    update = m_source->update(22000);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::DoneWarning));
    QCOMPARE(objects(update).get(mib({1, 7, 5, 0}))->number, 2000LL);

    // Stopped by a command before its end: aborted.
    answerAll(6);
    m_source->update(30000);
    m_site->statuses->onTestStopAccepted(1);
    answerAll(4);
    update = m_source->update(31000);
    QCOMPARE(objects(update).get(mib({1, 7, 3, 0}))->number, qlonglong(Result::Aborted));
}

void TstUpsMibSource::staleAndRemovedUnits()
{
    m_site->page->devices->addDevice(4, QStringLiteral("D"));
    answerAll(5, alarmWord("FanFault"));
    UpsMibSource::Update update = m_source->update(0);
    QCOMPARE(update.contexts.size(), std::size_t(2));
    // Unit 4 never answered: its name and nothing read.
    QCOMPARE(objects(update, "ups4").get(mib({1, 1, 5, 0}))->text, QByteArray("D"));
    QVERIFY(!objects(update, "ups4").get(mib({1, 4, 1, 0})));
    QVERIFY(!objects(update, "ups4").get(mib({1, 6, 1, 0})));
    QVERIFY(!objects(update, "ups4").get(mib({1, 3, 3, 1, 3, 1})));

    // Unit 1 goes silent: nothing of its readings, and no alarm told as gone for it.
    m_site->page->time->stop();
    m_site->page->time->start(100);
    QTRY_VERIFY_WITH_TIMEOUT(!m_site->statuses->status(1).controllerState, 2000);
    update = m_source->update(5000);
    QVERIFY(!objects(update).get(mib({1, 4, 1, 0})));
    QVERIFY(!objects(update).get(mib({1, 6, 1, 0})));
    QVERIFY(!objects(update).get(mib({1, 2, 2, 0})));
    QVERIFY(update.notifications.empty());
    QCOMPARE(objects(update).get(mib({1, 1, 5, 0}))->text, QByteArray("A"));

    // Unit 4 taken off the list: its context goes.
    m_site->page->devices->removeDevice(1);
    update = m_source->update(6000);
    QCOMPARE(update.contexts.size(), std::size_t(1));
    QCOMPARE(update.contexts.count("ups4"), std::size_t(0));
}

void TstUpsMibSource::silentUnitShowsCommunicationsLost()
{
    answerAll(4, alarmWord("FanFault"));
    UpsMibSource::Update update = m_source->update(0);
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 1LL);
    // Three polling ticks without an answer: the context stays, its alarm table holds the loss alone.
    for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick)
        m_site->statuses->onPingEnded(1, false);
    QCOMPARE(m_site->statuses->status(1).link, UnitStatus::Link::Silent);
    update = m_source->update(5000);
    QCOMPARE(update.contexts.count("ups1"), std::size_t(1));
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 1LL);
    const std::vector<Notification> added = ofTrap(update.notifications, 3);
    QCOMPARE(added.size(), std::size_t(1));
    QVERIFY(binding(added[0], mib({1, 6, 2, 1, 2, 2}))->oid
            == UpsMibObjects::WellKnownAlarm(UpsMibObjects::CommunicationsLost));
    QCOMPARE(binding(added[0], mib({1, 1, 5, 0}))->text, QByteArray("A"));
    // The fan's row goes with what is known of the unit, but nobody is told the fan is well.
    QVERIFY(ofTrap(update.notifications, 4).empty());
    QVERIFY(!objects(update).get(mib({1, 4, 1, 0})));

    // It answers again: the loss is removed and told so; its alarms come back as new rows.
    m_site->statuses->onPingEnded(1, true);
    answerAll(4, alarmWord("FanFault"));
    update = m_source->update(6000);
    QCOMPARE(ofTrap(update.notifications, 4).size(), std::size_t(1));
    QCOMPARE(ofTrap(update.notifications, 3).size(), std::size_t(1));
    QCOMPARE(objects(update).get(mib({1, 6, 1, 0}))->number, 1LL);
}

void TstUpsMibSource::outputOffIsAnAlarm()
{
    answerAll(4);
    m_source->update(0);
    // The inverter turned off (load.off): no output source, the well-known alarm, and its trap.
    answerAll(2);
    const UpsMibSource::Update update = m_source->update(1000);
    QCOMPARE(objects(update).get(mib({1, 4, 1, 0}))->number, 2LL);
    const std::vector<Notification> added = ofTrap(update.notifications, 3);
    QCOMPARE(added.size(), std::size_t(1));
    QVERIFY(binding(added[0], mib({1, 6, 2, 1, 2, 1}))->oid == UpsMibObjects::WellKnownAlarm(UpsMibObjects::OutputOff));
}

void TstUpsMibSource::wellKnownAlarms_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<qulonglong>("wellKnown");
    QTest::newRow("mains voltage") << "MainsVoltAbnormal" << qulonglong(UpsMibObjects::InputBad);
    QTest::newRow("overload") << "Overload" << qulonglong(UpsMibObjects::OutputOverload);
    QTest::newRow("fan") << "FanFault" << qulonglong(UpsMibObjects::FanFailure);
    // Low battery is the thresholds' alone, as everywhere; the unit raises this one as soon as it runs on battery.
    QTest::newRow("prewarning") << "BatteryLowPrewarning" << qulonglong(UpsMibObjects::GeneralFault);
    QTest::newRow("temperature") << "RectifierOverTemperature" << qulonglong(UpsMibObjects::TemperatureBad);
    QTest::newRow("charger") << "PositiveBatteryChargerFault" << qulonglong(UpsMibObjects::ChargerFailed);
    QTest::newRow("fuse") << "FuseBroken" << qulonglong(UpsMibObjects::FuseFailure);
    QTest::newRow("inverter") << "InvertorFault" << qulonglong(UpsMibObjects::GeneralFault);
    QTest::newRow("smoke") << "SmogAlarm" << qulonglong(UpsMibObjects::GeneralFault);
}

void TstUpsMibSource::wellKnownAlarms()
{
    QFETCH(QString, identifier);
    QFETCH(qulonglong, wellKnown);
    QVERIFY(MirroxEnums::allAlarmIdentifiers().contains(identifier));
    QCOMPARE(qulonglong(UpsMibSource::WellKnownAlarm(identifier)), wellKnown);
}

QTEST_GUILESS_MAIN(TstUpsMibSource)
#include "tst_UpsMibSource.moc"
