#include "devices/AlertPolicy.h"

#include "devices/ReadingsFixture.h"
#include "modbus/KeyUtils.h"
#include "util/IniSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr quint64 MainsBit = quint64(1) << 38;
constexpr quint64 FanFaultBit = quint64(1) << 54;
constexpr quint64 OverloadBit = quint64(1) << 12;

// A unit's statuses, as the polling makes them, told to a policy.
struct PolicySite
{
    explicit PolicySite(const AlertPolicy::NameOf &nameOf)
        : policy(nameOf)
    {
        QObject::connect(site.statuses, &UnitStatusBoard::statusUpdated, &policy, &AlertPolicy::onStatus);
        QObject::connect(site.statuses, &UnitStatusBoard::busChanged, &policy, &AlertPolicy::onBusChanged);
        site.start();
    }
    ~PolicySite() { site.stop(); }

    // One step of a unit's life: "<what> <value>" for unit 1. A reading brings the value given and the others
    // as the last step left them.
    void apply(const QString &step)
    {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString what = parts.at(0);
        const qulonglong value = parts.value(1).toULongLong(nullptr, 0);
        static const QHash<QString, unsigned long> keys = {
            {"state", Keys::ControllerState}, {"ups", Keys::UpsAlarm}, {"monitor", Keys::MonitorAlarm},
            {"charge", Keys::ChargeLevel}, {"backup", Keys::BackupTime}};
        if (keys.contains(what)) {
            const unsigned long key = keys.value(what);
            reading[key] = key == Keys::UpsAlarm ? QVariant::fromValue(value) : QVariant(uint(value));
            for (auto it = reading.cbegin(); it != reading.cend(); ++it)
                site.page->devices->deviceParameters(1, {it.key()}).first()->setValue(it.value());
            site.statuses->takeReading(1);
        } else if (what == QLatin1String("answer")) {
            site.statuses->onPingEnded(1, true);
        } else if (what == QLatin1String("silence")) {
            site.statuses->onPingEnded(1, false);
        } else if (what == QLatin1String("interrupt")) {
            site.page->hub->closeConnection(Token::Empty());
            QCoreApplication::sendPostedEvents();
        } else if (what == QLatin1String("restore")) {
            site.page->hub->openConnection(0, Token::Empty());
            QCoreApplication::sendPostedEvents();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    ReadingsFixture site;
    AlertPolicy policy;
    // Both alarm words come in the same reply.
    QMap<unsigned long, QVariant> reading = {{Keys::UpsAlarm, QVariant::fromValue(quint64(0))},
                                             {Keys::MonitorAlarm, 0u}};
};

QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

class TstAlertPolicy : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void alertNamesTheDevice();
    void lowBatteryTellsOneReading();
    void portLostAndBack();
    void seededFromTheLogIsNotToldAgain();
    void batteryHealthTold_data();
    void batteryHealthTold();
    void plannedTestMarksWhatItRaises();
    void thresholdsFromSettings_data();
    void thresholdsFromSettings();
};

void TstAlertPolicy::sequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    const QString mains = QStringLiteral("ups ") + hex(MainsBit);
    const QString fan = QStringLiteral("ups ") + hex(FanFaultBit);
    QTest::newRow("quiet online unit") << QStringList{"state 4", "ups 0", "monitor 0", "charge 100", "backup 60",
                                                      "answer", "state 4", "ups 0"}
                                       << QStringList{};
    QTest::newRow("mains lost, lasts, comes back")
        << QStringList{"ups 0", mains, mains, mains, "ups 0", "ups 0"}
        << QStringList{"mains-lost", "mains-restored"};
    QTest::newRow("mains lost already at the first reading") << QStringList{mains} << QStringList{"mains-lost"};
    QTest::newRow("battery mode and back")
        << QStringList{"state 4", "state 5", "state 5", "state 4", "state 5"}
        << QStringList{"on-battery", "off-battery", "on-battery"};
    QTest::newRow("battery test is not battery mode") << QStringList{"state 4", "state 6", "state 4"} << QStringList{};
    QTest::newRow("mains alarm is not told as an alarm besides")
        << QStringList{"ups 0", QStringLiteral("ups ") + hex(MainsBit | FanFaultBit)}
        << QStringList{"mains-lost", "ups-alarm"};
    QTest::newRow("each alarm once while it lasts")
        << QStringList{"ups 0", fan, fan, QStringLiteral("ups ") + hex(FanFaultBit | OverloadBit),
                       QStringLiteral("ups ") + hex(OverloadBit), "ups 0", fan}
        << QStringList{"ups-alarm", "ups-alarm", "ups-alarm"};
    QTest::newRow("undefined alarm bits ignored") << QStringList{"ups 0x3f", "monitor 0xff"} << QStringList{};
    QTest::newRow("monitor alarm") << QStringList{"monitor 0", "monitor 0x100", "monitor 0x100", "monitor 0x300"}
                                   << QStringList{"monitor-alarm", "monitor-alarm"};
    QTest::newRow("low charge, told once, recovers above the margin")
        << QStringList{"charge 50", "backup 30", "charge 19", "charge 12", "charge 21", "charge 19", "charge 24",
                       "charge 25", "charge 19"}
        << QStringList{"low-battery", "battery-recovered", "low-battery"};
    QTest::newRow("low back-up time alone")
        << QStringList{"charge 80", "backup 10", "backup 4", "backup 6", "backup 7"}
        << QStringList{"low-battery", "battery-recovered"};
    QTest::newRow("at the threshold is not low") << QStringList{"charge 20", "backup 5"} << QStringList{};
    QTest::newRow("silent for three ticks, then answers")
        << QStringList{"answer", "silence", "silence", "silence", "silence", "silence", "answer", "answer"}
        << QStringList{"no-answer", "answering"};
    QTest::newRow("two misses are not silence") << QStringList{"silence", "silence", "answer", "silence", "silence"}
                                                << QStringList{};
    QTest::newRow("a lost connection restarts the count")
        << QStringList{"silence", "silence", "interrupt", "restore", "silence", "silence"} << QStringList{};
    QTest::newRow("no silence counted while the port is away")
        << QStringList{"answer", "interrupt", "silence", "silence", "silence", "silence", "restore", "answer"}
        << QStringList{};
    QTest::newRow("silent after the port is back")
        << QStringList{"interrupt", "silence", "restore", "silence", "silence", "silence"}
        << QStringList{"no-answer"};
    QTest::newRow("whole mains failure")
        << QStringList{"state 4", "ups 0", "charge 100", "backup 60", "state 5", mains, "charge 60", "charge 15",
                       "backup 4", "charge 10", "state 4", "ups 0", "charge 40", "backup 20"}
        << QStringList{"on-battery", "mains-lost", "low-battery", "off-battery", "mains-restored",
                       "battery-recovered"};
}

void TstAlertPolicy::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);
    PolicySite site([](int) { return QStringLiteral("Reserve"); });
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    for (const QString &step : qAsConst(steps))
        site.apply(step);
    QStringList made;
    for (const QList<QVariant> &arguments : qAsConst(raised))
        made << arguments.at(0).value<Alert>().event;
    QCOMPARE(made, events);
}

void TstAlertPolicy::alertNamesTheDevice()
{
    {
        // A silent unit is told in the clock's time, not in polling ticks.
        PolicySite site([](int) { return QStringLiteral("Reserve"); });
        QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
        for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick)
            site.apply(QStringLiteral("silence"));
        QCOMPARE(raised.count(), 1);
        const QString message = raised.first().first().value<Alert>().message;
        QVERIFY2(QRegularExpression(QStringLiteral("^Reserve \\(address 1\\): no answer since \\d\\d:\\d\\d:\\d\\d "
                                                   "\\(\\d+ s\\)$"))
                     .match(message)
                     .hasMatch(),
                 qPrintable(message));
    }
    PolicySite site([](int address) { return QStringLiteral("Unit %1").arg(address); });
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    const QDateTime before = QDateTime::currentDateTime();
    site.apply(QStringLiteral("ups ") + hex(FanFaultBit));
    site.apply(QStringLiteral("charge 9"));
    QCOMPARE(raised.count(), 2);
    const Alert alarm = raised.at(0).at(0).value<Alert>();
    QCOMPARE(alarm.address, 1);
    QCOMPARE(alarm.deviceName, QStringLiteral("Unit 1"));
    QCOMPARE(alarm.severity, Alert::Severity::Critical);
    QCOMPARE(alarm.message, QStringLiteral("Unit 1 (address 1): alarm FanFault"));
    QVERIFY(alarm.time >= before && alarm.time <= QDateTime::currentDateTime());
    const Alert low = raised.at(1).at(0).value<Alert>();
    QCOMPARE(low.message, QStringLiteral("Unit 1 (address 1): battery low (charge 9 %)"));
    site.apply(QStringLiteral("charge 40"));
    site.apply(QStringLiteral("backup 3"));
    QCOMPARE(raised.count(), 4);
    QCOMPARE(raised.at(3).at(0).value<Alert>().message,
             QStringLiteral("Unit 1 (address 1): battery low (charge 40 %, back-up time 3 min)"));
    QCOMPARE(alarm.unit, QStringLiteral("ups1"));
    QVERIFY(alarm.bus.isEmpty());

    // On a bus of several, the unit by the name the services give it.
    PolicySite onBus([](int address) { return QStringLiteral("Unit %1").arg(address); });
    onBus.policy.setBusName(QStringLiteral("b2"));
    QSignalSpy raisedOnBus(&onBus.policy, &AlertPolicy::alertRaised);
    onBus.apply(QStringLiteral("ups ") + hex(FanFaultBit));
    QCOMPARE(raisedOnBus.count(), 1);
    const Alert ended = raisedOnBus.last().at(0).value<Alert>();
    QCOMPARE(ended.unit, QStringLiteral("b2-ups1"));
    QCOMPARE(ended.bus, QStringLiteral("b2"));
    QVERIFY2(ended.message.startsWith(QLatin1String("Unit 1 (b2-ups1): ")), qPrintable(ended.message));
}

void TstAlertPolicy::lowBatteryTellsOneReading()
{
    // Charge and back-up time fall together in one reply: the alert tells both as that reply had them, not
    // the new charge with the back-up time of the reading before.
    PolicySite site([](int) { return QStringLiteral("Reserve"); });
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    site.apply(QStringLiteral("backup 30"));
    site.apply(QStringLiteral("charge 80"));
    site.reading[Keys::BackupTime] = 8u;
    site.apply(QStringLiteral("charge 13"));
    QCOMPARE(raised.count(), 1);
    QCOMPARE(raised.at(0).at(0).value<Alert>().message,
             QStringLiteral("Reserve (address 1): battery low (charge 13 %, back-up time 8 min)"));
}

void TstAlertPolicy::portLostAndBack()
{
    PolicySite site([](int) { return QStringLiteral("Reserve"); });
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    emit site.site.page->hub->disconnected();
    emit site.site.page->hub->disconnected();
    emit site.site.page->hub->reconnected();
    QCOMPARE(raised.count(), 2);
    const Alert lost = raised.at(0).at(0).value<Alert>();
    QCOMPARE(lost.event, QStringLiteral("port-lost"));
    QCOMPARE(lost.severity, Alert::Severity::Critical);
    QCOMPARE(lost.address, 0);
    QCOMPARE(lost.message, QStringLiteral("The bus's port is lost"));
    QCOMPARE(raised.at(1).at(0).value<Alert>().event, QStringLiteral("port-restored"));
    // Closed by the operator is not lost.
    site.apply(QStringLiteral("interrupt"));
    QCOMPARE(raised.count(), 2);
}

using HealthSteps = QVector<QPair<int, int>>;

void TstAlertPolicy::batteryHealthTold_data()
{
    // Each step: health percent (-1: not known) and the days to the predicted 80 % day (-1: not falling).
    QTest::addColumn<HealthSteps>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("healthy") << HealthSteps{{98, -1}, {97, 400}} << QStringList{};
    QTest::newRow("prediction comes near, told once") << HealthSteps{{90, 200}, {88, 80}, {86, 60}}
                                                      << QStringList{"battery-wearing"};
    QTest::newRow("under 80 %, told once") << HealthSteps{{86, 60}, {79, 0}, {78, 0}}
                                           << QStringList{"battery-wearing", "battery-worn"};
    QTest::newRow("replaced battery starts again") << HealthSteps{{78, 0}, {-1, -1}, {76, 0}}
                                                   << QStringList{"battery-worn", "battery-worn"};
}

void TstAlertPolicy::batteryHealthTold()
{
    QFETCH(HealthSteps, steps);
    QFETCH(QStringList, events);
    AlertPolicy policy([](int) { return QStringLiteral("Reserve"); });
    QSignalSpy raised(&policy, &AlertPolicy::alertRaised);
    const QDate today(2026, 12, 20);
    for (const auto &step : steps) {
        UnitStatus::Battery battery;
        if (step.first >= 0)
            battery.health = step.first / 100.0;
        battery.healthError = 0.02;
        if (step.second >= 0)
            battery.replaceBy = today.addDays(step.second);
        policy.onBatteryHealth(4, battery, today);
    }
    QStringList told;
    for (const QList<QVariant> &alert : raised)
        told << alert.at(0).value<Alert>().event;
    QCOMPARE(told, events);
    if (!raised.isEmpty()) {
        const Alert last = raised.last().at(0).value<Alert>();
        QCOMPARE(last.severity, Alert::Severity::Warning);
        QVERIFY2(last.message.startsWith(QLatin1String("Reserve (address 4): battery health ")), qPrintable(last.message));
    }
}

void TstAlertPolicy::plannedTestMarksWhatItRaises()
{
    PolicySite site([](int) { return QStringLiteral("Reserve"); });
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    site.policy.setPlannedTest(1, true);
    site.apply(QStringLiteral("ups ") + hex(FanFaultBit));
    site.policy.setPlannedTest(1, false);
    site.apply(QStringLiteral("ups ") + hex(FanFaultBit | MainsBit));
    QCOMPARE(raised.count(), 2);
    const Alert during = raised.at(0).at(0).value<Alert>();
    QVERIFY(during.plannedTest);
    QVERIFY2(during.message.endsWith(QLatin1String("(during a planned battery test)")), qPrintable(during.message));
    const Alert after = raised.at(1).at(0).value<Alert>();
    QCOMPARE(after.event, QStringLiteral("mains-lost"));
    QVERIFY(!after.plannedTest);
}

void TstAlertPolicy::seededFromTheLogIsNotToldAgain()
{
    // Before the restart the unit was on battery, the mains gone, a fan fault on; after it, the same.
    PolicySite site([](int) { return QStringLiteral("Reserve"); });
    site.policy.seed(1, 5u, MainsBit | FanFaultBit, 0);
    QSignalSpy raised(&site.policy, &AlertPolicy::alertRaised);
    site.reading[Keys::UpsAlarm] = QVariant::fromValue(MainsBit | FanFaultBit);
    site.apply(QStringLiteral("state 5"));
    QCOMPARE(raised.count(), 0);
    // What changed since is told as usual.
    site.apply(QStringLiteral("ups ") + hex(FanFaultBit));
    site.apply(QStringLiteral("state 4"));
    QStringList made;
    for (const QList<QVariant> &arguments : qAsConst(raised))
        made << arguments.at(0).value<Alert>().event;
    QCOMPARE(made, (QStringList{"mains-restored", "off-battery"}));
}

void TstAlertPolicy::thresholdsFromSettings_data()
{
    QTest::addColumn<QString>("charge");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("expectedCharge");
    QTest::addColumn<int>("expectedTime");
    QTest::addColumn<int>("warnings");
    QTest::newRow("none stored") << QString() << QString() << 20 << 5 << 0;
    QTest::newRow("both set") << "35" << "12" << 35 << 12 << 0;
    QTest::newRow("zero and hundred") << "100" << "0" << 100 << 0 << 0;
    QTest::newRow("above 100 %") << "101" << "5" << 20 << 5 << 1;
    QTest::newRow("negative minutes") << "20" << "-1" << 20 << 5 << 1;
    QTest::newRow("not numbers") << "low" << "5 min" << 20 << 5 << 2;
}

void TstAlertPolicy::thresholdsFromSettings()
{
    QFETCH(QString, charge);
    QFETCH(QString, time);
    QFETCH(int, expectedCharge);
    QFETCH(int, expectedTime);
    QFETCH(int, warnings);
    QTemporaryDir dir;
    IniSettings settings(dir.path(), QStringLiteral("config.ini"));
    if (!charge.isNull())
        settings.setValue(QStringLiteral("Alerts"), QStringLiteral("LowChargeLevel"), charge);
    if (!time.isNull())
        settings.setValue(QStringLiteral("Alerts"), QStringLiteral("LowBackupTime"), time);
    ReadingsFixture site;
    QStringList told;
    site.statuses->loadThresholds(settings, &told);
    QCOMPARE(site.statuses->lowCharge(), expectedCharge);
    QCOMPARE(site.statuses->lowBackupTime(), expectedTime);
    QCOMPARE(told.size(), warnings);
}

QTEST_GUILESS_MAIN(TstAlertPolicy)
#include "tst_AlertPolicy.moc"
