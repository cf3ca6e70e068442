#include "MonitorSite.h"
#include "SnmpMaster.h"

#include <QStandardPaths>
#include <QtTest>

namespace {

const QString Mib = QStringLiteral(".1.3.6.1.2.1.33");

QString mib(const QString &suffix)
{
    return Mib + QLatin1Char('.') + suffix;
}

} // namespace

// vantrel-monitor as an AgentX subagent of a real snmpd, read with snmpget and snmpwalk in each unit's context,
// its notifications received by a real snmptrapd.
class TstSnmpClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walkEveryUnitInItsContext();
    void basicComplianceInEveryContext();
    void trapTable();
    void masterComesAndGoes();
    void contextPrefixesKeepServicesApart();
    void duplicateRegistrationToldAndTakenOver();
    void pingIntervalOutOfRange();
};

void TstSnmpClients::initTestCase()
{
    for (const char *program : {"snmpd", "snmptrapd"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program), {QStringLiteral("/usr/sbin")}).isEmpty(),
                 "net-snmp's agents are missing: run scripts/install-deps");
    }
}

void TstSnmpClients::walkEveryUnitInItsContext()
{
    // Unit 3's mains fail every other eight seconds: a change to battery is notified once the subagent is with its
    // master and the monitor has seen the unit on mains, however long a busy machine takes to get there (a change
    // before either is no change to tell); unit 5 is listed but not on the bus.
    const int mainsPeriod = 8;
    MonitorSite site({QStringLiteral("--scenario"), QStringLiteral("mains-failure=%1@3").arg(mainsPeriod)});
    site.setConfig(MonitorSite::DefaultConfig().replace(
        "DeviceVector=1, Hall, 3, Lab",
        "DeviceVector=1, Hall, 3, Lab, 5, Store\nIdentity\\1\\Manufacturer=Mirrox\nIdentity\\1\\Model=PX-10"
        "\nIdentity\\1\\AttachedDevices=Rack B servers") + "[Snmp]\nPingInterval=1\n");
    SnmpMaster master(site.dir(), {QStringLiteral("ups1"), QStringLiteral("ups3"), QStringLiteral("ups5")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                        master.socket()}));
    QTRY_VERIFY_WITH_TIMEOUT(master.walk(QStringLiteral("ups1"), Mib).contains(mib(QStringLiteral("1.3.3.1.3.3"))),
                             20000);
    // The line on standard error may come a moment after the master already answers for the subagent.
    QTRY_VERIFY2_WITH_TIMEOUT(site.errorOutput().contains(
                                  QStringLiteral("SNMP: serving UPS-MIB through the master agent at %1").arg(master.socket())),
                              qPrintable(site.errorOutput()), 10000);

    const QMap<QString, QString> one = master.walk(QStringLiteral("ups1"), Mib);
    QCOMPARE(one.value(mib(QStringLiteral("1.1.1.0"))), QStringLiteral("\"Mirrox\""));
    QCOMPARE(one.value(mib(QStringLiteral("1.1.2.0"))), QStringLiteral("\"PX-10\""));
    QCOMPARE(one.value(mib(QStringLiteral("1.1.5.0"))), QStringLiteral("\"Hall\""));
    QCOMPARE(one.value(mib(QStringLiteral("1.1.6.0"))), QStringLiteral("\"Rack B servers\""));
    QVERIFY(one.value(mib(QStringLiteral("1.1.4.0"))).startsWith(QLatin1String("\"Vantrel ")));
    QCOMPARE(one.value(mib(QStringLiteral("1.2.1.0"))), QStringLiteral("2"));
    QCOMPARE(one.value(mib(QStringLiteral("1.2.2.0"))), QStringLiteral("0"));
    QVERIFY(one.value(mib(QStringLiteral("1.2.4.0"))).toInt() > 0);
    QVERIFY(one.value(mib(QStringLiteral("1.2.5.0"))).toInt() > 0);
    QCOMPARE(one.value(mib(QStringLiteral("1.3.2.0"))), QStringLiteral("3"));
    QCOMPARE(one.value(mib(QStringLiteral("1.4.3.0"))), QStringLiteral("3"));
    QCOMPARE(one.value(mib(QStringLiteral("1.4.1.0"))), QStringLiteral("3"));
    QVERIFY(qAbs(one.value(mib(QStringLiteral("1.4.2.0"))).toInt() - 500) <= 5);
    for (int line = 1; line <= 3; ++line) {
        // The simulator's mains: 230 V ± 3.1.
        const int input = one.value(mib(QStringLiteral("1.3.3.1.3.%1").arg(line)), QStringLiteral("-1")).toInt();
        QVERIFY2(input >= 226 && input <= 234, qPrintable(QString::number(input)));
        QVERIFY(one.value(mib(QStringLiteral("1.4.4.1.2.%1").arg(line))).toInt() > 200);
        QVERIFY(one.contains(mib(QStringLiteral("1.4.4.1.5.%1").arg(line))));
    }
    QCOMPARE(one.value(mib(QStringLiteral("1.6.1.0"))), QStringLiteral("0"));
    QCOMPARE(one.value(mib(QStringLiteral("1.7.3.0"))), QStringLiteral("6"));

    // Unit 3 in its own context; its mains fail: battery as the output source, and the notification.
    QCOMPARE(master.get(QStringLiteral("ups3"), mib(QStringLiteral("1.1.5.0"))),
             mib(QStringLiteral("1.1.5.0 = \"Lab\"")));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups3"), mib(QStringLiteral("1.4.1.0"))),
                              mib(QStringLiteral("1.4.1.0 = 5")), 30000);
    const QString onBattery = QStringLiteral(".1.3.6.1.6.3.1.1.4.1.0 = OID: ") + mib(QStringLiteral("2.1"));
    QTRY_VERIFY_WITH_TIMEOUT(!master.notifications().filter(onBattery).isEmpty(), (2 * mainsPeriod + 15) * 1000);
    QVERIFY(master.notifications().filter(onBattery).constFirst().contains(mib(QStringLiteral("1.2.2.0 = "))));
    // The alarm table has the well-known alarm while on battery, told as added.
    const auto onBatteryAlarm = [&master] {
        const QMap<QString, QString> three = master.walk(QStringLiteral("ups3"), mib(QStringLiteral("1.6")));
        return std::find(three.begin(), three.end(), mib(QStringLiteral("1.6.3.2"))) != three.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(onBatteryAlarm(), (2 * mainsPeriod + 10) * 1000);
    QVERIFY(!master.notifications().filter(QStringLiteral("OID: ") + mib(QStringLiteral("2.3"))).isEmpty());
    // Unit 1 is still on mains.
    QCOMPARE(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.4.1.0"))), mib(QStringLiteral("1.4.1.0 = 3")));

    // The silent unit: its name, none of its readings.
    QCOMPARE(master.get(QStringLiteral("ups5"), mib(QStringLiteral("1.1.5.0"))),
             mib(QStringLiteral("1.1.5.0 = \"Store\"")));
    QVERIFY(master.get(QStringLiteral("ups5"), mib(QStringLiteral("1.4.1.0"))).contains(QLatin1String("No Such Instance")));
    QVERIFY(master.get(QStringLiteral("ups5"), mib(QStringLiteral("1.3.3.1.3.1"))).contains(QLatin1String("No Such Instance")));
    // The default context serves nothing of ours.
    QVERIFY(master.get(QString(), mib(QStringLiteral("1.1.5.0"))).contains(QLatin1String("No Such Object")));
}

void TstSnmpClients::basicComplianceInEveryContext()
{
    // RFC 1628's upsBasicCompliance, and its Bypass group for units with a bypass: each object with its syntax as
    // snmpwalk prints it.
    struct Object
    {
        const char *name;
        const char *oid;
        const char *type;
    };
    const Object compliance[] = {
        {"upsIdentManufacturer", "1.1.1", "STRING"},        {"upsIdentModel", "1.1.2", "STRING"},
        {"upsIdentUPSSoftwareVersion", "1.1.3", "STRING"},  {"upsIdentAgentSoftwareVersion", "1.1.4", "STRING"},
        {"upsIdentName", "1.1.5", "STRING"},                {"upsBatteryStatus", "1.2.1", "INTEGER"},
        {"upsSecondsOnBattery", "1.2.2", "INTEGER"},        {"upsInputLineBads", "1.3.1", "Counter32"},
        {"upsInputNumLines", "1.3.2", "INTEGER"},           {"upsInputFrequency", "1.3.3.1.2", "INTEGER"},
        {"upsInputVoltage", "1.3.3.1.3", "INTEGER"},        {"upsOutputSource", "1.4.1", "INTEGER"},
        {"upsOutputFrequency", "1.4.2", "INTEGER"},         {"upsOutputNumLines", "1.4.3", "INTEGER"},
        {"upsOutputVoltage", "1.4.4.1.2", "INTEGER"},       {"upsBypassFrequency", "1.5.1", "INTEGER"},
        {"upsBypassNumLines", "1.5.2", "INTEGER"},          {"upsBypassVoltage", "1.5.3.1.2", "INTEGER"},
        {"upsAlarmsPresent", "1.6.1", "Gauge32"},           {"upsAlarmDescr", "1.6.2.1.2", "OID"},
        {"upsAlarmTime", "1.6.2.1.3", "Timeticks"},         {"upsTestId", "1.7.1", "OID"},
        {"upsTestSpinLock", "1.7.2", "INTEGER"},            {"upsTestResultsSummary", "1.7.3", "INTEGER"},
        {"upsTestResultsDetail", "1.7.4", "STRING"},        {"upsTestStartTime", "1.7.5", "Timeticks"},
        {"upsTestElapsedTime", "1.7.6", "INTEGER"},         {"upsShutdownType", "1.8.1", "INTEGER"},
        {"upsShutdownAfterDelay", "1.8.2", "INTEGER"},      {"upsStartupAfterDelay", "1.8.3", "INTEGER"},
        {"upsRebootWithDuration", "1.8.4", "INTEGER"},      {"upsAutoRestart", "1.8.5", "INTEGER"},
        {"upsConfigInputVoltage", "1.9.1", "INTEGER"},      {"upsConfigInputFreq", "1.9.2", "INTEGER"},
        {"upsConfigOutputVoltage", "1.9.3", "INTEGER"},     {"upsConfigOutputFreq", "1.9.4", "INTEGER"},
        {"upsConfigOutputVA", "1.9.5", "INTEGER"},          {"upsConfigOutputPower", "1.9.6", "INTEGER"},
        {"upsConfigLowBattTime", "1.9.7", "INTEGER"},       {"upsConfigAudibleStatus", "1.9.8", "INTEGER"},
    };
    // The units have no rating; the nominal values come from their settings, read once they answer.
    const QStringList notBacked = {"upsConfigOutputVA", "upsConfigOutputPower"};
    const QStringList settings = {"upsConfigInputVoltage", "upsConfigInputFreq", "upsConfigOutputVoltage",
                                  "upsConfigOutputFreq", "upsConfigAudibleStatus"};
    MonitorSite site({});
    site.setConfig(MonitorSite::DefaultConfig().replace("DeviceVector=1, Hall, 3, Lab",
                                                        "DeviceVector=1, Hall, 3, Lab, 5, Store")
                   + "[Snmp]\nPingInterval=1\n");
    SnmpMaster master(site.dir(), {QStringLiteral("ups1"), QStringLiteral("ups3"), QStringLiteral("ups5")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                        master.socket()}));
    QTRY_VERIFY_WITH_TIMEOUT(master.walk(QStringLiteral("ups3"), Mib).contains(mib(QStringLiteral("1.3.3.1.2.1"))),
                             20000);
    for (const QString &context : {QStringLiteral("ups1"), QStringLiteral("ups3")}) {
        QTRY_VERIFY_WITH_TIMEOUT(master.walk(context, Mib).contains(mib(QStringLiteral("1.9.1.0"))), 20000);
        // The simulator's system voltage and frequency settings.
        QCOMPARE(master.get(context, mib(QStringLiteral("1.9.1.0"))), mib(QStringLiteral("1.9.1.0 = 380")));
        QCOMPARE(master.get(context, mib(QStringLiteral("1.9.4.0"))), mib(QStringLiteral("1.9.4.0 = 500")));
    }
    // Read once a unit, not at every tick.
    QCOMPARE(site.simulator().count("rx 01 03 9c 40"), 1);
    // Unit 5 is not on the bus: three ticks later its context holds the loss of communications.
    const auto lost = [&master] {
        const QMap<QString, QString> five = master.walk(QStringLiteral("ups5"), mib(QStringLiteral("1.6.2.1.2")));
        return std::find(five.begin(), five.end(), mib(QStringLiteral("1.6.3.20"))) != five.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(lost(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!master.notifications().filter(mib(QStringLiteral("1.6.3.20"))).isEmpty(), 20000);
    const QString told = master.notifications().filter(mib(QStringLiteral("1.6.3.20"))).constFirst();
    QVERIFY2(told.contains(QLatin1String("Store")), qPrintable(told));

    // The system group in each unit's context, which managers read first to add a device; its sysUpTime is the
    // clock of the unit's time stamps.
    QCOMPARE(master.get(QStringLiteral("ups1"), QStringLiteral(".1.3.6.1.2.1.1.5.0")),
             QStringLiteral(".1.3.6.1.2.1.1.5.0 = \"Hall\""));
    QCOMPARE(master.get(QStringLiteral("ups1"), QStringLiteral(".1.3.6.1.2.1.1.2.0")),
             QStringLiteral(".1.3.6.1.2.1.1.2.0 = ") + Mib);
    QVERIFY(master.get(QStringLiteral("ups3"), QStringLiteral(".1.3.6.1.2.1.1.1.0")).contains(QLatin1String("Lab")));
    const QMap<QString, QString> times = master.walk(QStringLiteral("ups5"), mib(QStringLiteral("1.6.2.1.3")));
    QVERIFY(!times.isEmpty());
    const long long alarmTime = times.first().toLongLong();
    const long long upTime = master.get(QStringLiteral("ups5"), QStringLiteral(".1.3.6.1.2.1.1.3.0"))
                                 .section(QStringLiteral(" = "), 1)
                                 .toLongLong();
    QVERIFY2(upTime >= alarmTime && alarmTime > 0, qPrintable(QStringLiteral("%1 %2").arg(upTime).arg(alarmTime)));
    for (const QString &context : {QStringLiteral("ups1"), QStringLiteral("ups3"), QStringLiteral("ups5")}) {
        const QMap<QString, QString> walked = master.walkWithTypes(context, Mib);
        QStringList missing;
        for (const Object &object : compliance) {
            const QString prefix = mib(QLatin1String(object.oid)) + QLatin1Char('.');
            const auto found = walked.lowerBound(prefix);
            if (found == walked.end() || !found.key().startsWith(prefix)) {
                missing << QLatin1String(object.name);
                continue;
            }
            // snmpwalk prints an empty string without its syntax.
            const bool emptyString = QLatin1String(object.type) == QLatin1String("STRING")
                                     && found.value() == QLatin1String("\"\"");
            QVERIFY2(emptyString || found.value().startsWith(QLatin1String(object.type) + QLatin1Char(':')),
                     qPrintable(context + QLatin1Char(' ') + QLatin1String(object.name) + QStringLiteral(": ")
                                + found.value()));
        }
        // On the inverter the bypass line is not measured; a unit with no alarm has no rows.
        QStringList expected = notBacked + QStringList{"upsBypassFrequency", "upsBypassVoltage"};
        if (context != QLatin1String("ups5"))
            expected << QStringList{"upsAlarmDescr", "upsAlarmTime"};
        else
            expected << settings
                     << QStringList{"upsBatteryStatus", "upsSecondsOnBattery", "upsInputFrequency", "upsInputVoltage",
                                    "upsOutputSource", "upsOutputFrequency", "upsOutputVoltage"};
        std::sort(expected.begin(), expected.end());
        std::sort(missing.begin(), missing.end());
        QCOMPARE(missing, expected);
    }
    QCOMPARE(site.stop(), 0);
}

void TstSnmpClients::trapTable()
{
    // Each notification of the MIB as a v2c manager (snmptrapd) gets it, naming its unit: unit 1's fan fault
    // comes and goes, unit 3's mains fail and return, unit 4 runs a battery test.
    MonitorSite site({QStringLiteral("--scenario"), QStringLiteral("alarms=6@1"), QStringLiteral("--scenario"),
                      QStringLiteral("mains-failure=6@3")},
                     QStringLiteral("1,3,4"));
    site.setConfig(MonitorSite::DefaultConfig()
                       .replace("DeviceVector=1, Hall, 3, Lab", "DeviceVector=1, Hall, 3, Lab, 4, Store")
                       .replace("load.off, load.on", "load.off, load.on, test.battery.start")
                   + "[Snmp]\nPingInterval=1\n");
    SnmpMaster master(site.dir(), {QStringLiteral("ups1"), QStringLiteral("ups3"), QStringLiteral("ups4")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                        master.socket()}));
    QTRY_VERIFY_WITH_TIMEOUT(master.walk(QStringLiteral("ups4"), Mib).contains(mib(QStringLiteral("1.4.1.0"))), 20000);
    // A notification of this trap naming the unit, with these bindings in it.
    const auto told = [&master](const char *trap, const char *unit, const QStringList &with) {
        for (const QString &line : master.notifications()) {
            if (!line.contains(QStringLiteral(".1.3.6.1.6.3.1.1.4.1.0 = OID: ") + mib(QLatin1String(trap)) + QLatin1Char('\t'))
                || !line.contains(mib(QStringLiteral("1.1.5.0")) + QStringLiteral(" = STRING: \"%1\"").arg(QLatin1String(unit))))
                continue;
            if (std::all_of(with.begin(), with.end(), [&line](const QString &part) { return line.contains(part); }))
                return true;
        }
        return false;
    };
    const QString fan = QStringLiteral("OID: ") + mib(QStringLiteral("1.6.3.16"));
    const QString input = QStringLiteral("OID: ") + mib(QStringLiteral("1.6.3.6"));
    QTRY_VERIFY_WITH_TIMEOUT(told("2.3", "Hall", {fan}), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(told("2.4", "Hall", {fan}), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(told("2.1", "Lab", {mib(QStringLiteral("1.2.2.0 = ")), mib(QStringLiteral("1.9.7.0 = "))}),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(told("2.3", "Lab", {input}), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(told("2.4", "Lab", {input}), 30000);

    const ProgramRun test = RunProgram(QStringLiteral("upscmd"),
                                       {QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"),
                                        QStringLiteral("adminpw"), site.unit(4), QStringLiteral("test.battery.start"),
                                        QStringLiteral("2")});
    QVERIFY2(test.exitCode == 0, qPrintable(test.err));
    // donePass(1), and never a row added for the test in progress, nor for a unit's battery mode.
    QTRY_VERIFY_WITH_TIMEOUT(told("2.2", "Store", {mib(QStringLiteral("1.7.3.0 = INTEGER: 1"))}), 30000);
    // Its inverter turned off: upsAlarmUpsOutputOff, and none(2) as the output source.
    const auto loadOff = [&site] {
        return RunProgram(QStringLiteral("upscmd"), {QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"),
                                                     QStringLiteral("adminpw"), site.unit(4), QStringLiteral("load.off")})
            .exitCode;
    };
    // Once the test's command is over: one command at a time.
    // Sent once: the macro looks at its condition again after it held.
    bool off = false;
    QTRY_VERIFY_WITH_TIMEOUT(off || (off = loadOff() == 0), 25000);
    QTRY_VERIFY_WITH_TIMEOUT(told("2.3", "Store", {QStringLiteral("OID: ") + mib(QStringLiteral("1.6.3.14"))}), 30000);
    QCOMPARE(master.get(QStringLiteral("ups4"), mib(QStringLiteral("1.4.1.0"))), mib(QStringLiteral("1.4.1.0 = 2")));
    const QString testRow = QStringLiteral("OID: ") + mib(QStringLiteral("1.6.3.24"));
    const QString batteryRow = QStringLiteral("OID: ") + mib(QStringLiteral("1.6.3.2"));
    for (const QString &line : master.notifications())
        QVERIFY2(!line.contains(testRow + QLatin1Char('\t')) && !line.endsWith(testRow) && !line.contains(batteryRow + QLatin1Char('\t'))
                     && !line.endsWith(batteryRow),
                 qPrintable(line));
    QCOMPARE(site.stop(), 0);
}

void TstSnmpClients::masterComesAndGoes()
{
    // The master is tried every second, so that its coming back shows soon.
    MonitorSite site({});
    site.setConfig(MonitorSite::DefaultConfig() + "[Snmp]\nPingInterval=1\n");
    SnmpMaster master(site.dir(), {QStringLiteral("ups1")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    // Off until switched on: the context is not even there (snmpd gives no answer).
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    QVERIFY(!master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))).contains(QLatin1String("Hall")));
    QVERIFY(!site.errorOutput().contains(QLatin1String("SNMP")));
    QCOMPARE(site.stop(), 0);

    // Started without its master: told once, polling and NUT go on.
    master.stop();
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                        master.socket()}));
    const QString missing = QStringLiteral("SNMP: no master agent at %1; trying again every 1 s").arg(master.socket());
    QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(missing), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);

    QVERIFY2(master.start(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall\"")), 20000);
    QCOMPARE(site.errorOutput().count(missing), 1);

    // The master goes away and comes back while NUT clients keep reading fresh values.
    master.stop();
    const QString lost = QStringLiteral("SNMP: lost the master agent at %1").arg(master.socket());
    QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(lost), 20000);
    QCOMPARE(site.status(1), QStringLiteral("OL"));
    QVERIFY2(master.start(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall\"")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.3.3.1.3.1"))).contains(
                                 QLatin1String("No Such")),
                             10000);
    QCOMPARE(site.errorOutput().count(lost), 1);
    QCOMPARE(site.status(1), QStringLiteral("OL"));
    QCOMPARE(site.stop(), 0);
}

// A context prefix keeps two services under one master apart; one that is not a name is told and left out.
void TstSnmpClients::contextPrefixesKeepServicesApart()
{
    MonitorSite site({});
    site.setConfig(MonitorSite::DefaultConfig() + "[Snmp]\nPingInterval=1\nContextPrefix=siteA-\n");
    SnmpMaster master(site.dir(), {QStringLiteral("siteA-ups1"), QStringLiteral("ups1")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                        master.socket()}));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("siteA-ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall\"")), 20000);
    QVERIFY(!master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))).contains(QLatin1String("Hall")));
    QCOMPARE(site.stop(), 0);

    MonitorSite bad({});
    bad.setConfig(MonitorSite::DefaultConfig() + "[Snmp]\nPingInterval=1\nContextPrefix=site A/\n");
    QVERIFY(bad.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                       master.socket()}));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall\"")), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        bad.errorOutput().contains(QLatin1String("SNMP: context prefix \"site A/\" in the settings file")),
        qPrintable(bad.errorOutput() + QString::number(bad.program().state())), 10000);
    QCOMPARE(bad.stop(), 0);
}

void TstSnmpClients::duplicateRegistrationToldAndTakenOver()
{
    // Two services naming their units alike under one master: the second is told it serves nothing there, and
    // takes the contexts over once the first has gone.
    MonitorSite first({});
    first.setConfig(MonitorSite::DefaultConfig() + "[Snmp]\nPingInterval=1\n");
    MonitorSite second({});
    second.setConfig(QByteArray(MonitorSite::DefaultConfig()).replace("1, Hall, 3, Lab", "1, Annex, 3, Store")
                     + "[Snmp]\nPingInterval=1\n");
    SnmpMaster master(first.dir(), {QStringLiteral("ups1"), QStringLiteral("ups3")});
    QString error;
    QVERIFY2(master.start(&error), qPrintable(error));
    const QStringList options{QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"),
                              master.socket()};
    QVERIFY(first.start(options));
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Hall\"")), 20000);
    QVERIFY(second.start(options));
    QTRY_VERIFY2_WITH_TIMEOUT(second.errorOutput().contains(QLatin1String("refused contexts ups1, ups3: another subagent")),
                              qPrintable(second.errorOutput()), 20000);
    QCOMPARE(master.get(QStringLiteral("ups3"), mib(QStringLiteral("1.1.5.0"))), mib(QStringLiteral("1.1.5.0 = \"Lab\"")));
    QVERIFY2(!first.errorOutput().contains(QLatin1String("refused")), qPrintable(first.errorOutput()));

    QCOMPARE(first.stop(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups1"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Annex\"")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(master.get(QStringLiteral("ups3"), mib(QStringLiteral("1.1.5.0"))),
                              mib(QStringLiteral("1.1.5.0 = \"Store\"")), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        second.errorOutput().contains(QLatin1String("SNMP: serving contexts ups1, ups3 now that the other subagent left")),
        qPrintable(second.errorOutput()), 10000);
    QCOMPARE(second.stop(), 0);
}

void TstSnmpClients::pingIntervalOutOfRange()
{
    // Told, and the default used: the subagent still runs and says how often it tries.
    MonitorSite site({});
    site.setConfig(MonitorSite::DefaultConfig() + "[Snmp]\nPingInterval=0\n");
    const QString socket = site.dir() + QStringLiteral("/no-master");
    QVERIFY(site.start({QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--snmp-agentx"), socket}));
    QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(
                                 QStringLiteral("SNMP: no master agent at %1; trying again every 5 s").arg(socket)),
                             15000);
    QVERIFY2(site.errorOutput().contains(QLatin1String(
                 "SNMP: ping interval \"0\" in the settings file is not 1 to 300 s; 5 s is used.")),
             qPrintable(site.errorOutput()));
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    QCOMPARE(site.stop(), 0);
}

QTEST_GUILESS_MAIN(TstSnmpClients)
#include "tst_SnmpClients.moc"
