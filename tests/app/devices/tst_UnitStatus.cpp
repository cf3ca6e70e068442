/*
 * Feeds readings of one unit into a test site and checks that the device list, alerts, NUT,
 * metrics and SNMP describe them alike. init builds the consumers around the site's shared
 * UnitStatusBoard and device model, and cleanup takes them down in reverse. A row writes its
 * values into the device parameters, has the board take the reading, and then tell() gathers what
 * each consumer says into one Told for comparison. Two further tests check the input frequency
 * rule on a bare UnitStatus and the uniqueness of the metrics series.
 */
#include "devices/ReadingsFixture.h"

#include "bus/BusSession.h"
#include "devices/AlertPolicy.h"
#include "devices/CommandRunner.h"
#include "devices/DevicePoller.h"
#include "metrics/UnitCounters.h"
#include "metrics/UpsMetrics.h"
#include "modbus/ModbusModule.h"
#include "nut/NutDeviceSource.h"
#include "snmp/UpsMibSource.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using Oid = UpsMibObjects::Oid;

namespace {

// Two bits, set together in these rows.
constexpr quint64 MainsPresent = (quint64(1) << 58) | (quint64(1) << 59);
constexpr quint64 Inverter = quint64(1) << 24;
constexpr quint64 BypassSupply = quint64(1) << 23;
constexpr quint64 Charging = quint64(1) << 56;
// This bit and FanFault belong to the alarm word, the ones above to the state word. The rows pass
// the two words in separate columns, so a constant put in the wrong one would set an unrelated
// bit.
constexpr quint64 MainsAlarm = quint64(1) << 38;
constexpr quint64 FanFault = quint64(1) << 54;

// What every consumer says of unit 1.
struct Told
{
    int lamp = -1;
    QStringList alerts;
    QString nutStatus;
    NutDataSource::Availability availability = NutDataSource::Availability::Stale;
    QStringList metricsFlags;
    QString metricsData;
    // -1 here and in batteryStatus means that SNMP offered no such object; rows without fresh data
    // expect exactly that.
    long long outputSource = -1;
    long long batteryStatus = -1;
    QList<long long> snmpAlarms;
};

} // namespace

// One table of readings, each told through the device list, the alerts, NUT, the metrics and SNMP at once: they
// read one status, so they cannot disagree.
class TstUnitStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void inputFrequencyOnlyWhileTheOutputFollowsIt_data();
    void inputFrequencyOnlyWhileTheOutputFollowsIt();
    void everyConsumerTellsTheSame_data();
    void everyConsumerTellsTheSame();
    void metricsNeverRepeatASeries();

private:
    // Not a pure query: it empties the alert spy and moves m_now on, so each call reports the
    // alerts raised since the one before.
    Told tell();

    // The objects below are given raw pointers to parts of this site and to one another, so the
    // site is built first and released last.
    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<AlertPolicy> m_alerts;
    std::unique_ptr<CommandRunner> m_commands;
    std::unique_ptr<NutDeviceSource> m_nut;
    std::unique_ptr<DevicePoller> m_poller;
    std::unique_ptr<UnitCounters> m_counters;
    std::unique_ptr<ModbusModule> m_module;
    std::unique_ptr<BusSession> m_bus;
    std::unique_ptr<UpsMetrics> m_metrics;
    std::unique_ptr<UpsMibSource> m_snmp;
    std::unique_ptr<QSignalSpy> m_raised;
    // Handed to the SNMP source as its time. It is not reset between rows, so it keeps rising
    // while the source itself is rebuilt.
    qint64 m_now = 0;
};

// Qt Test calls this before each data row, so no alert, counter or status carries over from the
// row before.
void TstUnitStatus::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    PageFixture *page = m_site->page.get();
    UnitStatusBoard *statuses = m_site->statuses;
    m_alerts = std::make_unique<AlertPolicy>([](int) { return QStringLiteral("A"); });
    // Connected before start(), as is the spy further down, so that alerts raised from the first
    // status on are seen.
    connect(statuses, &UnitStatusBoard::statusUpdated, m_alerts.get(), &AlertPolicy::onStatus);
    connect(statuses, &UnitStatusBoard::busChanged, m_alerts.get(), &AlertPolicy::onBusChanged);
    m_commands = std::make_unique<CommandRunner>(page->hub.get(), page->devices.get(), page->core->manager.get(),
                                                 page->core->messages.get());
    m_nut = std::make_unique<NutDeviceSource>(m_commands.get(), statuses, page->devices.get());
    m_poller = std::make_unique<DevicePoller>(page->hub.get(), page->core->slotManager.get(), page->devices.get(),
                                              page->time.get());
    m_counters = std::make_unique<UnitCounters>(statuses, m_poller.get());
    m_module = std::make_unique<ModbusModule>();
    m_bus = std::make_unique<BusSession>(page->hub.get(), page->time.get());
    m_metrics = std::make_unique<UpsMetrics>(page->devices.get(), statuses, m_counters.get(), m_bus.get(),
                                             m_module.get());
    m_snmp = std::make_unique<UpsMibSource>(page->devices.get(), statuses);
    m_raised = std::make_unique<QSignalSpy>(m_alerts.get(), &AlertPolicy::alertRaised);
    m_site->start();
    m_site->answer(1, Keys::Ping, QByteArray("ok"));
}

// Stops the site while its users still exist, then releases everything in exactly the reverse
// order of init, so that no object outlives one it points to.
void TstUnitStatus::cleanup()
{
    m_site->stop();
    m_raised.reset();
    m_snmp.reset();
    m_metrics.reset();
    m_bus.reset();
    m_module.reset();
    m_counters.reset();
    m_poller.reset();
    m_nut.reset();
    m_commands.reset();
    m_alerts.reset();
    m_site.reset();
}

Told TstUnitStatus::tell()
{
    Told told;
    // The first row of the device model is taken to be unit 1.
    told.lamp = m_site->page->devices->index(0, 0).data(DeviceModel::LampRole).toInt();
    for (const QList<QVariant> &arguments : qAsConst(*m_raised))
        told.alerts << arguments.at(0).value<Alert>().event;
    m_raised->clear();
    told.availability = m_nut->availability(QStringLiteral("ups1"));
    for (const NutDataSource::Variable &variable : m_nut->variables(QStringLiteral("ups1"))) {
        if (variable.name == QLatin1String("ups.status"))
            told.nutStatus = variable.value;
    }
    // Only samples with the value 1 match, so a flag written as 0 counts as not set. Multiline
    // mode lets ^ and $ match at each line of the page instead of only at its ends.
    const QString page = QString::fromUtf8(m_metrics->render());
    const QRegularExpression flag(QStringLiteral("^vantrel_ups_status\\{ups=\"ups1\",address=\"1\",flag=\"(\\w+)\"\\} 1$"),
                                  QRegularExpression::MultilineOption);
    for (auto match = flag.globalMatch(page); match.hasNext();)
        told.metricsFlags << match.next().captured(1);
    const QRegularExpression data(QStringLiteral("^vantrel_ups_data\\{ups=\"ups1\",address=\"1\",state=\"(\\w+)\"\\} 1$"),
                                  QRegularExpression::MultilineOption);
    // Takes the first matching state; with no match the captured text is empty and the comparison
    // fails.
    told.metricsData = data.match(page).captured(1);

    m_now += 1000;
    const UpsMibSource::Update update = m_snmp->update(m_now);
    const auto context = update.contexts.find(QByteArray("ups1"));
    // Without a context for ups1 the SNMP fields keep their defaults: -1 twice and no alarms.
    if (context != update.contexts.end()) {
        // Below the root, 1.4.1 is the UPS-MIB output source and 1.2.1 the battery status; the
        // closing 0 is the instance of a scalar object.
        Oid source = UpsMibObjects::Root();
        source.insert(source.end(), {1, 4, 1, 0});
        Oid battery = UpsMibObjects::Root();
        battery.insert(battery.end(), {1, 2, 1, 0});
        if (const auto *value = context->second->get(source))
            told.outputSource = value->number;
        if (const auto *value = context->second->get(battery))
            told.batteryStatus = value->number;
        // The column of the alarm table that says which alarm a row holds. Its value is itself an
        // OID, and the last number of that OID tells the alarms apart.
        Oid table = UpsMibObjects::Root();
        table.insert(table.end(), {1, 6, 2, 1, 2});
        for (const auto &object : context->second->all()) {
            // A cell is the column's OID plus one row index, hence size + 1. The size is compared
            // first, so std::equal does not run past the end of a shorter OID.
            if (object.first.size() == table.size() + 1 && std::equal(table.begin(), table.end(), object.first.begin()))
                told.snmpAlarms << (long long)object.second.oid.back();
        }
        // Sorted so that the order of rows in the alarm table does not matter to the expected
        // lists.
        std::sort(told.snmpAlarms.begin(), told.snmpAlarms.end());
    }
    return told;
}

void TstUnitStatus::inputFrequencyOnlyWhileTheOutputFollowsIt_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<bool>("onBattery");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<bool>("known");
    // The frequency is known only when the reading is fresh, the unit is on mains and neither of
    // the two synchronism alarms is on. The FanFault row shows that an unrelated alarm does not
    // hide it.
    QTest::newRow("on mains, in step") << true << false << QString() << true;
    QTest::newRow("on battery") << true << true << QString() << false;
    QTest::newRow("mains frequency abnormal") << true << false << QStringLiteral("MainsFreqAbnormal") << false;
    QTest::newRow("not in step") << true << false << QStringLiteral("SystemNotSync") << false;
    QTest::newRow("another alarm") << true << false << QStringLiteral("FanFault") << true;
    QTest::newRow("not fresh") << false << false << QString() << false;
}

void TstUnitStatus::inputFrequencyOnlyWhileTheOutputFollowsIt()
{
    QFETCH(bool, fresh);
    QFETCH(bool, onBattery);
    QFETCH(QString, alarm);
    QFETCH(bool, known);
    UnitStatus status;
    // Leaving controllerState unset is what makes the status not fresh; the other fields are
    // filled in either way.
    if (fresh)
        status.controllerState = onBattery ? 5u : 4u;
    status.outputOn = true;
    status.onBattery = onBattery;
    status.outputHertz = 49.9;
    status.alarmsKnown = true;
    if (!alarm.isEmpty())
        status.alarms.append({UnitAlarm::Source::Ups, alarm, 1, QDateTime()});
    // The status is given only an output frequency. inputHertz() must return that same 49.9 while
    // output and mains run in step, and no value at all otherwise.
    QCOMPARE(status.inputHertz().has_value(), known);
    if (known)
        QCOMPARE(*status.inputHertz(), 49.9);
}

void TstUnitStatus::everyConsumerTellsTheSame_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<quint64>("upsState");
    QTest::addColumn<quint64>("upsAlarms");
    QTest::addColumn<int>("charge");
    QTest::addColumn<int>("minutes");
    // "silence": three unanswered pings; "lost": the port goes.
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("nut");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<int>("lamp");
    QTest::addColumn<long long>("outputSource");
    QTest::addColumn<QList<long long>>("snmpAlarms");

    using Lamp = DeviceModel::Lamp;
    // The table column is an int, as is the value read from the model, so the enum is converted
    // here.
    const auto lamp = [](Lamp which) { return int(which); };
    QTest::newRow("online") << 4u << (MainsPresent | Inverter) << quint64(0) << 100 << 60 << "" << "OL" << QStringList{}
                            << lamp(Lamp::Normal) << 3LL << QList<long long>{};
    QTest::newRow("online, charging") << 4u << (MainsPresent | Inverter | Charging) << quint64(0) << 90 << 60 << ""
                                      << "OL CHRG" << QStringList{} << lamp(Lamp::Normal) << 3LL << QList<long long>{};
    // The alerts are compared in order: on-battery comes first. The mains alarm bit is what adds
    // the ALARM flag, the second alert and SNMP alarm 6 to a plain battery reading.
    QTest::newRow("on battery") << 5u << Inverter << MainsAlarm << 80 << 40 << "" << "OB DISCHRG ALARM"
                                << QStringList{"on-battery", "mains-lost"} << lamp(Lamp::Alarm) << 5LL
                                << QList<long long>{2, 6};
    // Bypass can show in two ways: by controller state 3, as here, or by the supply bit under
    // state 4, as in the next row. Both must read the same everywhere.
    QTest::newRow("bypass state") << 3u << (MainsPresent | BypassSupply) << quint64(0) << 100 << 60 << ""
                                  << "OL BYPASS" << QStringList{} << lamp(Lamp::Normal) << 4LL << QList<long long>{9};
    QTest::newRow("supplied by bypass") << 4u << (MainsPresent | BypassSupply) << quint64(0) << 100 << 60 << ""
                                        << "OL BYPASS" << QStringList{} << lamp(Lamp::Normal) << 4LL
                                        << QList<long long>{9};
    // The lamp shows an alarm although no alert is raised and NUT has no ALARM flag.
    QTest::newRow("output off") << 2u << MainsPresent << quint64(0) << 100 << 60 << "" << "OL OFF" << QStringList{}
                                << lamp(Lamp::Alarm) << 2LL << QList<long long>{14};
    // UPS-MIB counts a battery low by its run-time alone (upsConfigLowBattTime), as RFC 1628 defines it.
    QTest::newRow("low battery by charge") << 5u << Inverter << quint64(0) << 12 << 30 << "" << "OB DISCHRG LB"
                                           << QStringList{"on-battery", "low-battery"} << lamp(Lamp::Normal) << 5LL
                                           << QList<long long>{2};
    // At 3 minutes both NUT and SNMP call the battery low, so alarm 3 joins alarm 2. In the row
    // above, a charge of 12 with 30 minutes left sets LB in NUT only.
    QTest::newRow("low battery by back-up time") << 5u << Inverter << quint64(0) << 60 << 3 << "" << "OB DISCHRG LB"
                                                 << QStringList{"on-battery", "low-battery"} << lamp(Lamp::Normal)
                                                 << 5LL << QList<long long>{2, 3};
    QTest::newRow("a fan fault") << 4u << (MainsPresent | Inverter) << FanFault << 100 << 60 << "" << "OL ALARM"
                                 << QStringList{"ups-alarm"} << lamp(Lamp::Alarm) << 3LL << QList<long long>{16};
    // With no answer, NUT gives no status and SNMP no output source, but the SNMP context remains
    // and carries alarm 20.
    QTest::newRow("silent") << 4u << (MainsPresent | Inverter) << quint64(0) << 100 << 60 << "silence" << ""
                            << QStringList{"no-answer"} << lamp(Lamp::Offline) << -1LL << QList<long long>{20};
    // The battery reading and the loss of the port both fall between two calls of tell(), so both
    // alerts are listed, in the order they happened.
    QTest::newRow("port lost") << 5u << Inverter << quint64(0) << 80 << 40 << "lost" << ""
                               << QStringList{"on-battery", "port-lost"} << lamp(Lamp::Offline) << -1LL
                               << QList<long long>{20};
}

void TstUnitStatus::everyConsumerTellsTheSame()
{
    QFETCH(uint, state);
    QFETCH(quint64, upsState);
    QFETCH(quint64, upsAlarms);
    QFETCH(int, charge);
    QFETCH(int, minutes);
    QFETCH(QString, then);
    QFETCH(QString, nut);
    QFETCH(QStringList, alerts);
    QFETCH(int, lamp);
    QFETCH(long long, outputSource);
    QFETCH(QList<long long>, snmpAlarms);

    // A quiet online unit first, then the reading of the row.
    m_site->answerAll(1, 4u, 0);
    m_site->answer(1, Keys::UpsState, QVariant::fromValue(MainsPresent | Inverter));
    // The result is dropped on purpose: the call clears alerts from the baseline and lets the SNMP
    // source see the quiet state, so the next call tells only what the row changed.
    tell();
    const QVector<QPair<unsigned long, QVariant>> reading = {
        {Keys::ControllerState, state}, {Keys::UpsState, QVariant::fromValue(upsState)},
        {Keys::UpsAlarm, QVariant::fromValue(upsAlarms)}, {Keys::ChargeLevel, charge}, {Keys::BackupTime, minutes}};
    for (const auto &value : reading)
        m_site->page->devices->deviceParameters(1, {value.first}).first()->setValue(value.second);
    // Taken once all five values are in, so that this reading does not pair the new state with,
    // say, the old alarm word.
    m_site->statuses->takeReading(1);
    if (then == QLatin1String("silence")) {
        // The board is told of each failed ping directly, and the Ping parameter in the device
        // model is put in error as well, because the lamp is read from the model and not from the
        // board.
        for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick) {
            m_site->statuses->onPingEnded(1, false);
            m_site->page->devices->deviceParameters(1, {Keys::Ping}).first()->setErrorOccurred(1, QStringLiteral("x"));
        }
    } else if (then == QLatin1String("lost")) {
        // Emitting the hub's own signal stands in for a port that goes away, so no hardware is
        // needed.
        emit m_site->page->hub->disconnected();
        m_site->page->devices->deviceParameters(1, {Keys::Ping}).first()->setErrorOccurred(1, QStringLiteral("x"));
    }

    const Told told = tell();
    QCOMPARE(told.alerts, alerts);
    QCOMPARE(told.lamp, lamp);
    QCOMPARE(told.nutStatus, nut);
    // Splitting an empty string would give a list with one empty entry, not an empty list. Both
    // lists are then sorted, as the metrics need not follow NUT's order of flags.
    QStringList metricsFlags = nut.isEmpty() ? QStringList() : nut.split(QLatin1Char(' '));
    QStringList givenFlags = told.metricsFlags;
    metricsFlags.sort();
    givenFlags.sort();
    QCOMPARE(givenFlags, metricsFlags);
    QCOMPARE(told.outputSource, outputSource);
    QCOMPARE(told.snmpAlarms, snmpAlarms);
    // An empty NUT status marks the rows without fresh data. Silence must then read as stale and a
    // lost port as not connected, in NUT and the metrics alike.
    if (nut.isEmpty()) {
        QCOMPARE(told.batteryStatus, -1LL);
        const bool lost = then == QLatin1String("lost");
        QCOMPARE(told.availability, lost ? NutDataSource::Availability::NotConnected : NutDataSource::Availability::Stale);
        QCOMPARE(told.metricsData, lost ? QStringLiteral("not_connected") : QStringLiteral("stale"));
    } else {
        // upsBatteryStatus low(3) by the run-time against the same threshold NUT's LB follows (LB also counts
        // the charge, which RFC 1628 does not).
        QCOMPARE(told.batteryStatus, minutes <= UnitStatusBoard::DefaultLowBackupTime ? 3LL : 2LL);
        // Checked in one direction only: SNMP's low battery implies LB, but LB set by the charge
        // leaves SNMP at 2.
        if (told.batteryStatus == 3)
            QVERIFY(nut.contains(QLatin1String("LB")));
        QCOMPARE(told.availability, NutDataSource::Availability::Fresh);
        QCOMPARE(told.metricsData, QStringLiteral("fresh"));
    }
}

void TstUnitStatus::metricsNeverRepeatASeries()
{
    // Every alarm of both words on at once, the two BatteryUnderVoltage among them.
    m_site->answerAll(1, 5u, ~quint64(0));
    // Sets the low 16 bits of the monitor's alarm word, the second source of alarms beside the
    // UPS's own.
    m_site->answer(1, Keys::MonitorAlarm, 0xFFFFu);
    const QStringList lines = QString::fromUtf8(m_metrics->render()).split(QLatin1Char('\n'));
    QSet<QString> series;
    int samples = 0;
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The name with its labels is what identifies a series. Cutting at the first space relies
        // on label values without spaces; one that had them would be cut short and could look like
        // a repeat.
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        QVERIFY2(!series.contains(name), qPrintable(name));
        series.insert(name);
        ++samples;
    }
    // Keeps an empty or nearly empty page from passing, since the loop finds no repeats where
    // there are few samples.
    QVERIFY(samples > 100);
    // The two alarms share a name and differ only in the source label, without which they would be
    // one series given twice.
    QVERIFY(series.contains(QStringLiteral(
        "vantrel_ups_alarm{ups=\"ups1\",address=\"1\",alarm=\"BatteryUnderVoltage\",source=\"monitor\"}")));
    QVERIFY(series.contains(
        QStringLiteral("vantrel_ups_alarm{ups=\"ups1\",address=\"1\",alarm=\"BatteryUnderVoltage\",source=\"ups\"}")));
}

QTEST_GUILESS_MAIN(TstUnitStatus)
#include "tst_UnitStatus.moc"
