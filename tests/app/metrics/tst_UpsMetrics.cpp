/*
 * Checks the metrics page made from the state of the units. Readings are answered through the
 * fixture, reach the status board and the counters by way of the poller, and UpsMetrics renders
 * them as text, which samples() parses back into a map to compare. Each test gets a fresh set of
 * these objects from init, and cleanup takes them apart in an order that keeps what they point to
 * alive. Covered are the values, labels and flags, the handling of stale and silent units, and the
 * counters of transfers and time on battery.
 */
#include "devices/ReadingsFixture.h"

#include "bus/BusSession.h"
#include "devices/AlertPolicy.h"
#include "devices/DeviceIdentity.h"
#include "devices/DevicePoller.h"
#include "devices/UnitStatusBoard.h"
#include "metrics/UnitCounters.h"
#include "metrics/UpsMetrics.h"
#include "modbus/ModbusModule.h"
#include "records/MirroxEnums.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// "name{labels}" to value, for every sample of a page.
QMap<QString, double> samples(const QByteArray &page)
{
    QMap<QString, double> values;
    for (const QByteArray &line : page.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The last space is the one before the value; label values may hold spaces themselves, as
        // the name of unit 4 does.
        const int space = line.lastIndexOf(' ');
        values.insert(QString::fromUtf8(line.left(space)), line.mid(space + 1).toDouble());
    }
    return values;
}

} // namespace

// The units as metrics, fed by the values the polling delivers for device 1 ("A") and 4 ("D").
class TstUpsMetrics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Runs after each test, also after a failed one, so the next one starts with counters at zero.
    void cleanup();
    void valuesFromReadings();
    void promtoolFindsNothingToSay();
    void staleValuesAreLeftOut();
    void transfersAndTimeOnBattery();

private:
    void answer(int address, unsigned long key, const QVariant &value) { m_site->answer(address, key, value); }
    // Answers for unit 1 only; unit 4 stays silent in all tests.
    void answerAll() { m_site->answerAll(1); }
    // Renders anew at each call, so a map kept from an earlier call does not show later answers.
    QMap<QString, double> page() const { return samples(m_metrics->render()); }

    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<DevicePoller> m_poller;
    std::unique_ptr<UnitCounters> m_counters;
    std::unique_ptr<ModbusModule> m_module;
    std::unique_ptr<BusSession> m_bus;
    std::unique_ptr<UpsMetrics> m_metrics;
};

void TstUpsMetrics::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    // The quotes in the name are there to check the escaping of label values.
    m_site->page->devices->addDevice(4, QStringLiteral("D \"north\""));
    SlotManager *slotManager = m_site->page->core->slotManager.get();
    TimeManager *time = m_site->page->time.get();
    // The objects from here on are given plain pointers to parts of the fixture and to each other,
    // so each is made after those it is given.
    m_poller = std::make_unique<DevicePoller>(m_site->page->hub.get(), slotManager, m_site->page->devices.get(), time);
    m_counters = std::make_unique<UnitCounters>(m_site->statuses, m_poller.get());
    m_module = std::make_unique<ModbusModule>();
    m_bus = std::make_unique<BusSession>(m_site->page->hub.get(), time);
    m_metrics = std::make_unique<UpsMetrics>(m_site->page->devices.get(), m_site->statuses, m_counters.get(),
                                             m_bus.get(), m_module.get());
    // Started last, when the poller and the counters are already there to take the first values.
    m_site->start();
}

void TstUpsMetrics::cleanup()
{
    m_site->stop();
    // The metrics go first, as they were given pointers to the bus, the module and the counters;
    // the counters go before the poller they were given, and the fixture last, since all the
    // others use its parts.
    m_metrics.reset();
    m_bus.reset();
    m_module.reset();
    m_counters.reset();
    m_poller.reset();
    m_site.reset();
}

void TstUpsMetrics::valuesFromReadings()
{
    answerAll();
    const QMap<QString, double> values = page();
    const QString one = QStringLiteral("ups=\"ups1\",address=\"1\"");
    // Builds the key exactly as it is printed, so the order of the labels counts too. A missing
    // sample gives -1 and a warning with its key, which tells it apart from a sample that is 0.
    const auto at = [&](const QString &name, const QString &extra = QString()) {
        const QString key = name + QLatin1Char('{') + one + (extra.isEmpty() ? QString() : QLatin1Char(',') + extra)
                            + QLatin1Char('}');
        if (!values.contains(key))
            qWarning("missing %s", qPrintable(key));
        return values.value(key, -1);
    };
    QCOMPARE(at("vantrel_ups_info", "name=\"A\""), 1.0);
    // The identity entered, and only that, as labels of the info metric.
    DeviceIdentity identity;
    identity.setValue(DeviceIdentity::Field::Model, QStringLiteral("PX-10"));
    identity.setValue(DeviceIdentity::Field::BatteryDate, QStringLiteral("2024-05-01"));
    // Set after values was taken, so the page has to be rendered again to show it. The full key is
    // compared, so a label for a field left empty would fail the check.
    m_site->page->devices->setIdentity(1, identity);
    QVERIFY(page().contains(
        QStringLiteral("vantrel_ups_info{%1,name=\"A\",model=\"PX-10\",battery_date=\"2024-05-01\"}").arg(one)));
    // Quotes inside a label value are written with a backslash before them, as the text format
    // demands.
    QVERIFY(values.contains("vantrel_ups_info{ups=\"ups4\",address=\"4\",name=\"D \\\"north\\\"\"}"));
    QCOMPARE(at("vantrel_ups_up"), 1.0);
    QCOMPARE(at("vantrel_ups_data", "state=\"fresh\""), 1.0);
    QCOMPARE(at("vantrel_ups_input_voltage_volts", "phase=\"L1\""), 230.4);
    QCOMPARE(at("vantrel_ups_input_voltage_volts", "phase=\"L3\""), 231.6);
    QCOMPARE(at("vantrel_ups_output_voltage_volts", "phase=\"L2\""), 230.1);
    // Loads and charge are shares of one, not per cent, and the runtime is in seconds.
    QCOMPARE(at("vantrel_ups_output_load_ratio", "phase=\"L1\""), 0.42);
    QCOMPARE(at("vantrel_ups_output_load_ratio", "phase=\"L3\""), 0.05);
    QCOMPARE(at("vantrel_ups_output_frequency_hertz"), 50.0);
    QCOMPARE(at("vantrel_ups_battery_charge_ratio"), 0.8);
    QCOMPARE(at("vantrel_ups_battery_runtime_seconds"), 1800.0);
    QCOMPARE(at("vantrel_ups_battery_voltage_volts"), 13.5);
    QCOMPARE(at("vantrel_ups_status", "flag=\"OL\""), 1.0);
    // A flag that is not set still has its sample, with 0; were it left out, at() would give -1
    // and fail.
    for (const QString &flag : UnitStatus::AllNutFlags()) {
        if (flag != QLatin1String("OL"))
            QCOMPARE(at("vantrel_ups_status", QStringLiteral("flag=\"%1\"").arg(flag)), 0.0);
    }
    // With all bits set in both masks the list holds every alarm these masks can name, and each
    // must have a sample even while none is active.
    for (const UnitAlarm &alarm : UnitStatus::Alarms(~quint64(0), 0xFFFF)) {
        QCOMPARE(at("vantrel_ups_alarm", QStringLiteral("alarm=\"%1\",source=\"%2\"")
                                             .arg(alarm.identifier, UnitAlarm::SourceName(alarm.source))),
                 0.0);
    }

    // An alarm and a battery-mode state show in the flags and the alarm set.
    answer(1, Keys::MonitorAlarm, 0u);
    // Looks for the lowest bit that has an alarm's name, so the test does not depend on the layout
    // of the register. It relies on at least one bit having a name.
    int bit = 0;
    while (MirroxEnums::activeAlarmIdentifiers(quint64(1) << bit, 0).isEmpty())
        ++bit;
    answer(1, Keys::UpsAlarm, quint64(1) << bit);
    answer(1, Keys::ControllerState, 5u);
    const QStringList active = MirroxEnums::activeAlarmIdentifiers(quint64(1) << bit, 0);
    // Makes sure the bit stands for a single alarm, so that first() below is the whole set.
    QCOMPARE(active.size(), 1);
    const QMap<QString, double> after = page();
    QCOMPARE(after.value(QStringLiteral("vantrel_ups_alarm{%1,alarm=\"%2\",source=\"ups\"}").arg(one, active.first())),
             1.0);
    for (const char *flag : {"OB", "DISCHRG", "ALARM"})
        QCOMPARE(after.value(QStringLiteral("vantrel_ups_status{%1,flag=\"%2\"}").arg(one, flag)), 1.0);
    QCOMPARE(after.value(QStringLiteral("vantrel_ups_status{%1,flag=\"OL\"}").arg(one)), 0.0);

    // Unit 4 never answered: listed, not up, and none of its values is made up.
    const QString four = QStringLiteral("ups=\"ups4\",address=\"4\"");
    QCOMPARE(after.value(QStringLiteral("vantrel_ups_up{%1}").arg(four), -1), 0.0);
    QCOMPARE(after.value(QStringLiteral("vantrel_ups_data{%1,state=\"stale\"}").arg(four), -1), 1.0);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!it.key().contains(four))
            continue;
        // The name is what stands before the brace. For the silent unit only counters, which can
        // start at 0 without a reading, and the samples on the unit itself are allowed.
        const QString name = it.key().section(QLatin1Char('{'), 0, 0);
        QVERIFY2(name.endsWith(QLatin1String("_total")) || name == QLatin1String("vantrel_ups_info")
                     || name == QLatin1String("vantrel_ups_up") || name == QLatin1String("vantrel_ups_data"),
                 qPrintable(it.key()));
    }
}

void TstUpsMetrics::promtoolFindsNothingToSay()
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        QSKIP("promtool is not installed (scripts/install-deps installs the prometheus package)");
    answerAll();
    // Raises all alarm bits at once, so the checked page holds active alarms as well.
    answer(1, Keys::UpsAlarm, ~quint64(0));
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(check.waitForStarted());
    check.write(m_metrics->render());
    // promtool reads its standard input to the end, so without closing it the check would not
    // finish.
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(30000));
    // Both channels are gathered, as a remark on either counts as a failure and is shown in the
    // message.
    const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
    QVERIFY2(said.trimmed().isEmpty(), said.constData());
    QCOMPARE(check.exitCode(), 0);
}

void TstUpsMetrics::staleValuesAreLeftOut()
{
    // The fixture's time is restarted with a shorter interval so that the readings grow old within
    // the 5 s allowed below.
    m_site->page->time->stop();
    m_site->page->time->start(100);
    answerAll();
    const QString key = QStringLiteral("vantrel_ups_input_voltage_volts{ups=\"ups1\",address=\"1\",phase=\"L1\"}");
    QVERIFY(page().contains(key));
    // The readings were answered one after another: on a busy machine the last may turn stale a tick after the
    // first, and the unit is down once all of them are.
    const QString up = QStringLiteral("vantrel_ups_up{ups=\"ups1\",address=\"1\"}");
    // Waits for both, as the voltage may vanish a moment before the unit counts as down. With -1
    // as the default, a missing sample is not taken for a unit that is down.
    QTRY_VERIFY_WITH_TIMEOUT(!page().contains(key) && page().value(up, -1) == 0.0, 5000);
    const QMap<QString, double> values = page();
    QCOMPARE(values.value(up, -1), 0.0);
    QCOMPARE(values.value(QStringLiteral("vantrel_ups_data{ups=\"ups1\",address=\"1\",state=\"stale\"}"), -1), 1.0);
    // Stale flags are left out altogether and not set to 0, which would claim to know that the
    // unit is not on line.
    QVERIFY(!values.contains(QStringLiteral("vantrel_ups_status{ups=\"ups1\",address=\"1\",flag=\"OL\"}")));
    // A closed bus is told as such.
    m_site->page->hub->closeConnection(Token::Empty());
    QCOMPARE(page().value(QStringLiteral("vantrel_ups_data{ups=\"ups1\",address=\"1\",state=\"not_connected\"}")),
             1.0);
}

void TstUpsMetrics::transfersAndTimeOnBattery()
{
    // Restarted with a longer interval than in the stale test, as the answers here are up to 100
    // ms and more apart.
    m_site->page->time->stop();
    m_site->page->time->start(1000);
    const QString transfers = QStringLiteral("vantrel_ups_transfers_to_battery_total{ups=\"ups1\",address=\"1\"}");
    const QString seconds = QStringLiteral("vantrel_ups_on_battery_seconds_total{ups=\"ups1\",address=\"1\"}");
    // The first state seen is not a transfer: what came before it is not known.
    QElapsedTimer clock;
    // Started before the first answer, so its reading is an upper limit for the time the counter
    // can have added.
    clock.start();
    answer(1, Keys::ControllerState, 5u);
    QCOMPARE(page().value(transfers), 0.0);
    // Keeps the unit on battery for at least 100 ms, the lower limit checked below.
    QTRY_VERIFY(clock.elapsed() >= 100);
    answer(1, Keys::ControllerState, 4u);
    const double first = page().value(seconds);
    QVERIFY2(first >= 0.1 && first <= clock.elapsed() / 1000.0, qPrintable(QString::number(first)));
    // Of 5, 5, 4, 5 only the first and the last are changes to battery; the repeated 5 adds
    // nothing, which makes two transfers.
    answer(1, Keys::ControllerState, 5u);
    answer(1, Keys::ControllerState, 5u);
    answer(1, Keys::ControllerState, 4u);
    answer(1, Keys::ControllerState, 5u);
    QCOMPARE(page().value(transfers), 2.0);
    // A unit that stops answering while on battery: the silence is not counted as time on battery.
    const double before = page().value(seconds);
    // The last state before the failure was 5, so the unit falls silent while on battery.
    m_site->fail(1, Keys::ControllerState);
    clock.restart();
    QTRY_VERIFY(clock.elapsed() >= 100);
    // The state after the silence is 5 again. It opens a new stretch of time on battery without
    // adding the 100 ms before it, and is no transfer, since what happened in between is not
    // known.
    answer(1, Keys::ControllerState, 5u);
    QCOMPARE(page().value(seconds), before);
    QCOMPARE(page().value(transfers), 2.0);
}

QTEST_MAIN(TstUpsMetrics)
#include "tst_UpsMetrics.moc"
