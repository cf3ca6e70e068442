/*
 * Runs the monitor program as a child process against simulated UPS units and judges it from
 * outside: by its standard error, its exit code and the files it leaves in a data folder. A
 * typical test writes config.ini, starts a simulator, starts the monitor on its port, waits for a
 * message or a file size that shows progress, then terminates it and decodes the binary logs
 * record by record. Folder, simulator and process are locals of a test, so the tests share no
 * state. Settings must be written before the monitor starts, and whole logs are compared only
 * after it has exited.
 */
#include "SmallDisk.h"
#include "modbus/RegisterBits.h"
#include "modbus/UpsSimulator.h"

#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecord.h"
#include "records/CoreManager.h"
#include "shell/ApplicationObjects.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened reads as empty, like one with nothing in it. Waiting loops rely on
// this: a log not created yet has size 0, so they go on waiting instead of failing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's own happenings in an event log, in order: its starts and stops, the port lost and back.
QList<int> programEvents(const QByteArray &events)
{
    QList<int> happenings;
    // The bound asks for a whole record, so a shorter remainder at the end is passed over and no
    // index runs past the array.
    for (int at = 0; at + EventLogRecord::RecordSize <= events.size(); at += EventLogRecord::RecordSize) {
        // Byte 4 of a record is the device address and byte 5 the event code. The cast matters
        // where char is signed: address 200 would otherwise read as -56 and match nothing.
        if (quint8(events.at(at + 4)) == LogEvents::ProgramAddress)
            happenings << quint8(events.at(at + 5));
    }
    return happenings;
}

// A failed QVERIFY in here marks the running test as failed but returns only from this helper, so
// the caller carries on. The permissions in extra are added to those the new file got, not put in
// their place.
void writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions extra = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes before another process reads them. For a script it has to come
    // before the first run as well: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

// The monitor as a service manager runs it: its own process, standard error collected.
class Monitor
{
public:
    // Does not wait for the start. A program that cannot be started shows up later, when
    // waitForFinished() returns false or an expected message does not come in time.
    explicit Monitor(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(VANTREL_MONITOR));
        m_process.setArguments(arguments);
        m_process.start();
    }
    // A failed check leaves a test early with the process still running, so it is killed here.
    // Waiting for its end matters: the Monitor is declared after the temporary folder and thus
    // destroyed before it, so the folder is removed once nothing writes there any more.
    ~Monitor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // QProcess hands out its bytes once, so they are gathered in m_err and the text since the
    // start can be searched again and again. The whole buffer is decoded on each call, which keeps
    // a UTF-8 character intact when its bytes arrive in two reads.
    QString errorOutput()
    {
        m_err += m_process.readAllStandardError();
        return QString::fromUtf8(m_err);
    }
    // Searches everything since the start, so once true it stays true. It cannot show that a
    // message came a second time; for that a test has to count.
    bool told(const QString &text) { return errorOutput().contains(text); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_err;
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TstMonitor : public QObject
{
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
    void correctedSettingsAreToldOnce_data();
    void correctedSettingsAreToldOnce();
    void editsTheListWithoutAPort();
    void monitorsLogsAndAlertsAcrossALostPort();
    void restartLogsNoStateAgain();
    void monitorsThroughAGateway_data();
    void monitorsThroughAGateway();
    void deafGatewayIsReconnected_data();
    void deafGatewayIsReconnected();
    void fullDiskAtTheStopIsTold();
    void lateUnitKeepsItsRows();
    void serviceUnitIsValid_data();
    void serviceUnitIsValid();
    void alertsReadTheSameInBothPrograms();
};

// A row holds the arguments after --data-dir, the settings file's content and a part of the
// expected error. An empty content means that no settings file is written at all.
void TstMonitor::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no port") << QStringList() << QByteArray() << "No port given";
    QTest::newRow("unknown option") << QStringList{"--port", "/dev/null", "--colour"} << QByteArray()
                                    << "Unknown option 'colour'";
    QTest::newRow("stray argument") << QStringList{"--port", "/dev/null", "now"} << QByteArray()
                                    << "Unexpected argument \"now\"";
    QTest::newRow("bad baud") << QStringList{"--port", "/dev/null", "--baud", "fast"} << QByteArray()
                              << "Baud rate \"fast\"";
    // 0 and 248 are the nearest values outside 1 to 247, so this row and the next pin both ends of
    // the range. Neither names a port, because editing the device list needs none.
    QTest::newRow("address 0") << QStringList{"--add-device", "0,Broadcast"} << QByteArray()
                               << "the address must be a number from 1 to 247";
    QTest::newRow("address 248") << QStringList{"--add-device", "248"} << QByteArray()
                                 << "the address must be a number from 1 to 247";
    QTest::newRow("search backwards") << QStringList{"--port", "/dev/null", "--search", "9-3"} << QByteArray()
                                      << "Search range \"9-3\"";
    QTest::newRow("search without a port") << QStringList{"--search", "1-3"} << QByteArray()
                                           << "No port given";
    QTest::newRow("gateway without a port") << QStringList{"--port", "tcp://10.1.1.1"} << QByteArray()
                                            << "is not an address of RTU over TCP";
    QTest::newRow("unknown transport") << QStringList{"--port", "udp://10.1.1.1:502"} << QByteArray()
                                       << "is not a port name";
    QTest::newRow("reply wait too short") << QStringList{"--port", "/dev/null", "--reply-wait", "5"} << QByteArray()
                                          << "--reply-wait \"5\" is not 20 to 10000";
    QTest::newRow("gap not a number") << QStringList{"--port", "/dev/null", "--request-gap", "long"} << QByteArray()
                                      << "--request-gap \"long\" is not 0 to 1000";
    QTest::newRow("too many retries") << QStringList{"--port", "/dev/null", "--retries", "9"} << QByteArray()
                                      << "--retries \"9\" is not 0 to 3";
    // The address and the port are refused separately: here the part before the colon is at fault,
    // in the next row the part after it, as 99999 is above the highest TCP port, 65535.
    QTest::newRow("NUT server on a host name") << QStringList{"--port", "/dev/null", "--nut-listen", "ups-box:3493"}
                                               << QByteArray() << "--nut-listen: \"ups-box\" is not an IP address";
    QTest::newRow("NUT server on a bad port") << QStringList{"--port", "/dev/null", "--nut-listen", "127.0.0.1:99999"}
                                              << QByteArray() << "--nut-listen: \"99999\" is not a port number";
    QTest::newRow("NUT password for a bad name") << QStringList{"--set-nut-password", "a b"} << QByteArray()
                                                 << "\"a b\" is not a user name";
    // The length is given because the content ends in two zero bytes: taken as a C string it would
    // stop at the first of them and be 17 bytes long instead of 19.
    QTest::newRow("settings file of binary bytes")
        << QStringList{"--port", "/dev/null"} << QByteArray("\x89PNG\r\n\x1a\n[\xff\xfe\x01\nIHDR\x00\x00", 19)
        << "is not a settings file in the INI format; it is left as it is";
    QTest::newRow("notify command with an open quote")
        << QStringList{"--port", "/dev/null"} << QByteArray("[Notify]\nCommand=/bin/true \"to me\n")
        << "has a quote that is not closed";
    // The reason quotes only notify-send, without its argument: the command line is split into
    // words first, and the path check looks at the first word.
    QTest::newRow("notify command not absolute")
        << QStringList{"--port", "/dev/null"} << QByteArray("[Notify]\nCommand=notify-send hi\n")
        << "Notify command \"notify-send\" is not an absolute path";
    // badInput() puts its temporary folder in place of @DIR@ and creates notes.txt there without
    // execute permission. The path is therefore absolute and the file exists, which leaves the
    // permission as the only thing to object to. The reason starts in the middle of the path since
    // the folder's name changes from run to run.
    QTest::newRow("notify command not executable")
        << QStringList{"--port", "/dev/null"} << QByteArray("[Notify]\nCommand=@DIR@/notes.txt\n")
        << "notes.txt\" is not an executable file";
}

// Input that cannot be used ends the program by itself with exit code 2 and exactly one line of
// explanation, so a service manager's journal shows the cause without anything around it.
void TstMonitor::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, config);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a program\n");
    // replace() changes config itself, so the comparison at the end is with the bytes really
    // written, folder name included, and not with the row's template.
    if (!config.isEmpty())
        writeFile(dir.filePath(QStringLiteral("config.ini")), config.replace("@DIR@", dir.path().toUtf8()));
    Monitor monitor(QStringList{"--data-dir", dir.path()} + arguments);
    QVERIFY(monitor.process().waitForFinished(10000));
    // Checked before the exit code, which QProcess defines only for a process that ended normally
    // and did not crash.
    QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.process().exitCode(), 2);
    // The line break that ends the message would give an empty second part; skipping empty parts
    // lets the count below be that of real lines.
    const QStringList lines = monitor.errorOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("vantrel-monitor: ")) && lines.first().contains(reason),
             qPrintable(lines.first()));
    // What could not be read is left as it was.
    if (!config.isEmpty())
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("config.ini"))), config);
}

void TstMonitor::correctedSettingsAreToldOnce_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("told");
    // The list alternates address and name: 1 goes with One, while 5 stands last with no partner
    // and is the entry reported.
    QTest::newRow("a name missing") << QByteArray("[Devices]\nDeviceVector=1, One, 5\n")
                                    << QStringList{"Devices left out of the settings file's list: \"5\" (no name follows it)"};
    // Two bad addresses are expected in one message, in the order of the list. The valid pair 3,
    // Lab stays and is not mentioned.
    QTest::newRow("addresses out of range")
        << QByteArray("[Devices]\nDeviceVector=0, Zero, 300, Big, 3, Lab\n")
        << QStringList{"Devices left out of the settings file's list: \"0\" (not an address from 1 to 247), \"300\" "
                       "(not an address from 1 to 247)"};
    QTest::newRow("a logging period not offered")
        << QByteArray("[Devices]\nDeviceVector=3, Lab\n[ParameterLog]\nLoggingPeriod=-5\n")
        << QStringList{"Logging period \"-5\" in the settings file is not one offered; every minute is used"};
    // Corrections in two groups of the file give two separate lines. Port 0 in Listen stands for a
    // free port of the system's choice, so the row does not depend on a fixed port being unused.
    QTest::newRow("thresholds and idle time out of range")
        << QByteArray("[Devices]\nDeviceVector=3, Lab\n[Alerts]\nLowChargeLevel=200\n[NutServer]\nEnabled=true\n"
                      "Listen=127.0.0.1:0\nIdleTimeout=2\n")
        << QStringList{"Alert threshold Alerts/LowChargeLevel = \"200\" in the settings file is out of range; 20 is used",
                       "NutServer/IdleTimeout = \"2\" in the settings file is not 10–3600 seconds; 300 is used"};
}

// Each entry the program drops or corrects is named once on standard error, where the service's journal is.
void TstMonitor::correctedSettingsAreToldOnce()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("config.ini")), config);
    // The port does not exist, so the program gets past its settings, fails to open the port and
    // ends by itself with exit code 1. That differs from the 2 for unusable input: corrected
    // settings do not count as an error.
    Monitor monitor({"--data-dir", dir.path(), "--port", dir.filePath(QStringLiteral("no-such-port"))});
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitCode(), 1);
    const QString output = monitor.errorOutput();
    // A count of exactly one fails both when the message is missing and when it is repeated, which
    // told() could not tell apart.
    for (const QString &line : told)
        QVERIFY2(output.count(line) == 1, qPrintable(output));
}

void TstMonitor::editsTheListWithoutAPort()
{
    QTemporaryDir dir;
    // A settings file that cannot be read is refused rather than replaced.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    Monitor refused({"--data-dir", dir.path(), "--add-device", "3"});
    QVERIFY(refused.process().waitForFinished(10000));
    QCOMPARE(refused.process().exitCode(), 2);
    QVERIFY(refused.told(QStringLiteral("cannot be read")));

    // The folder elsewhere does not exist yet, so the program has to create it along with the
    // file. With --config pointing there, the directory named config.ini in the data folder no
    // longer stands in the way.
    const QString config = dir.filePath(QStringLiteral("elsewhere/site.ini"));
    // Covers both forms of the argument: 3 comes with a name, while 12 comes without one and is
    // listed as Device 12.
    Monitor monitor({"--data-dir", dir.path(), "--config", config, "--add-device", "3, Reserve", "--add-device", "12"});
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitCode(), 0);
    // Section 1 is the second line of the file, after the group header. Trimming removes a
    // carriage return, should the line end with one.
    QCOMPARE(QString::fromUtf8(fileBytes(config)).section(QLatin1Char('\n'), 1, 1).trimmed(),
             QStringLiteral("DeviceVector=3, Reserve, 12, Device 12"));
}

void TstMonitor::monitorsLogsAndAlertsAcrossALostPort()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    // Kept in a variable because the simulator is started twice: the second must offer the same
    // units under the same link for the monitor to find its port again.
    const QStringList simulatorArguments = {"--units", "3,5", "--link", link, "--scenario", "mains-failure=4@3"};
    auto simulator = std::make_unique<UpsSimulator>(simulatorArguments);
    QVERIFY(simulator->start());
    const QString notified = dir.filePath(QStringLiteral("notified.txt"));
    const QString script = dir.filePath(QStringLiteral("notify.sh"));
    // The script gets its data in environment variables and the output file as its first argument,
    // which the Command setting below supplies. One call appends one line, for example "mains-lost
    // 3 Reserve".
    writeFile(script, "#!/bin/sh\necho \"$VANTREL_EVENT $VANTREL_DEVICE_ADDRESS $VANTREL_DEVICE_NAME\" >> \"$1\"\n",
              QFileDevice::ExeOwner);
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.ini"),
              QStringLiteral("[Devices]\nDeviceVector=3, Reserve, 5, Plant\n[ParameterLog]\nLoggingPeriod=5000\n"
                             "[Notify]\nCommand=%1 %2\n")
                  .arg(script, notified)
                  .toUtf8());

    Monitor monitor({"--port", link, "--data-dir", data, "--interval", "1"});
    // No --baud is given, so 9600 is the default. The count of 2 confirms that both pairs of
    // DeviceVector were accepted.
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connected to %1 at 9600 Bd; 2 devices listed").arg(link)),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("alert warning mains-lost: Reserve (address 3): mains lost")),
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("alert info mains-restored: Reserve (address 3): mains back")),
                             15000);
    // The script is a process of its own and may write after the alert is on standard error, so
    // its file gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(notified).contains("mains-lost 3 Reserve"), 10000);

    // The adapter is pulled and plugged in again; its device node goes with it.
    simulator->kill();
    QFile::remove(link);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 lost; trying to reconnect").arg(link)),
                             10000);
    // The assignment destroys the killed simulator before start() runs on the new one, so the two
    // never offer the link at the same time.
    simulator = std::make_unique<UpsSimulator>(simulatorArguments);
    QVERIFY(simulator->start());
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 restored").arg(link)), 10000);
    // The message only shows that the port is open again. At least three more requests to unit 5
    // show that polling has resumed, and for the second unit as well as for the one that raised
    // the alert.
    const int readsBefore = simulator->count("rx 05 04");
    QTRY_VERIFY_WITH_TIMEOUT(simulator->count("rx 05 04") > readsBefore + 2, 10000);
    const QString parameterLog = data + QStringLiteral("/ParameterLog.bin");
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(parameterLog).size() >= 4 * ParameterLogRecord::RecordSize, 15000);

    // terminate() sends SIGTERM on Unix, as a service manager does. The program has to catch it
    // and finish in order: death by the signal would show as CrashExit in the check of the exit
    // status.
    monitor.process().terminate();
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.process().exitCode(), 0);
    QVERIFY(monitor.told(QStringLiteral("Stopped polling %1").arg(link)));
    // The devices were silent only while the port was away: that is not told as their silence.
    QVERIFY2(!monitor.told(QStringLiteral("no-answer")), qPrintable(monitor.errorOutput()));

    // Both files whole, with the mains failure of unit 3 in the event log.
    const QByteArray events = fileBytes(data + QStringLiteral("/EventLog.bin"));
    const QByteArray rows = fileBytes(parameterLog);
    // No remainder means that neither file ends in a partly written record. The loop below relies
    // on it, as it does not test for a whole record itself.
    QCOMPARE(events.size() % EventLogRecord::RecordSize, 0);
    QCOMPARE(rows.size() % ParameterLogRecord::RecordSize, 0);
    // Turns an alarm word with only bit 38 set into its event code. The cast comes before the
    // shift because a shift by 38 does not fit in an int.
    const quint8 mainsEvent = LogUtils::upsAlarmEvent(quint64(1) << 38);
    int mainsRecords = 0;
    for (int at = 0; at < events.size(); at += EventLogRecord::RecordSize)
        mainsRecords += quint8(events.at(at + 4)) == 3 && quint8(events.at(at + 5)) == mainsEvent;
    // The failure was seen both to come and to go, so two records are the least. More are allowed,
    // since the second simulator was started with the same scenario.
    QVERIFY2(mainsRecords >= 2, qPrintable(QString::number(mainsRecords)));
    // The audit trail: the program's start and stop, the port lost and back, in that order.
    QCOMPARE(programEvents(events), QList<int>({LogEvents::ProgramStarted, LogEvents::PortLost, LogEvents::PortRestored,
                                     LogEvents::ProgramStopped}));

    // The desktop program opens that data folder and shows the history.
    ApplicationObjects objects(data);
    // ... and its own start after it.
    QTRY_COMPARE(objects.coreManager->eventLogModel()->rowCount(), events.size() / EventLogRecord::RecordSize + 1);
    QCOMPARE(objects.coreManager->eventLogModel()->index(0, 2).data().toString(), QStringLiteral("PG_ProgramStarted"));
    // The rows are matched without an extra one, unlike the events above: opening the folder logs
    // a program start but adds no reading.
    QTRY_COMPARE(objects.coreManager->parameterLogModel()->rowCount(), rows.size() / ParameterLogRecord::RecordSize);
}

// Units whose state did not change while the monitor was stopped add nothing to the event log when it starts
// again: only its start and stop are logged.
// A restart logs and announces only what changed: a unit with a fan fault that lasts is neither logged nor told
// again, and a parameter row comes at its first reading even with a period longer than the run.
void TstMonitor::restartLogsNoStateAgain()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    UpsSimulator simulator({"--units", "3", "--link", link, "--scenario", "fan-fault"});
    QVERIFY(simulator.start());
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    const QString notified = dir.filePath(QStringLiteral("notified.txt"));
    const QString script = dir.filePath(QStringLiteral("notify.sh"));
    writeFile(script, "#!/bin/sh\necho \"$VANTREL_EVENT\" >> \"$1\"\n", QFileDevice::ExeOwner);
    // A period of 600000 ms is ten minutes, far longer than a run here, so no row can come from
    // the period running out; the one row expected of each run must come from its first reading.
    writeFile(data + QStringLiteral("/config.ini"),
              QStringLiteral("[Devices]\nDeviceVector=3, Reserve\n[ParameterLog]\nLoggingPeriod=600000\n"
                             "[Notify]\nCommand=%1 %2\n")
                  .arg(script, notified)
                  .toUtf8());
    const QString eventLog = data + QStringLiteral("/EventLog.bin");
    const QString parameterLog = data + QStringLiteral("/ParameterLog.bin");
    // Declared outside the lambda because the Monitor, and its collected output with it, is gone
    // when the lambda returns.
    QString told;
    // Runs the monitor once on the same folder and stops it in order. The argument is the total in
    // the file, not the rows of this run: 1 after the first run and 2 after the second, as the
    // file is kept.
    const auto runOnce = [&](int rows) {
        Monitor monitor({"--port", link, "--data-dir", data, "--interval", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(parameterLog).size() == rows * ParameterLogRecord::RecordSize, 15000);
        // Two polls more, in case anything were still to be logged or told of the first.
        const int readsBefore = simulator.count("rx 03 04");
        QTRY_VERIFY_WITH_TIMEOUT(simulator.count("rx 03 04") > readsBefore + 4, 15000);
        monitor.process().terminate();
        QVERIFY(monitor.process().waitForFinished(10000));
        QCOMPARE(monitor.process().exitCode(), 0);
        told = monitor.errorOutput();
    };
    runOnce(1);
    QVERIFY2(told.contains(QStringLiteral("ups-alarm")), qPrintable(told));
    // Waits, since the notify script may still be writing after the monitor has exited. The count
    // proves that a lasting fault is announced once and not at every poll.
    QTRY_COMPARE(fileBytes(notified).count("ups-alarm"), 1);
    const QByteArray first = fileBytes(eventLog);
    int foundAtStart = 0;
    // Byte 6 of a record is its status. AtStart sets apart what was already so when the monitor
    // started from what happened while it ran.
    for (int at = 0; at < first.size(); at += EventLogRecord::RecordSize)
        foundAtStart += quint8(first.at(at + 4)) == 3 && quint8(first.at(at + 6)) == EventStatus::AtStart;
    QVERIFY2(foundAtStart >= 3, qPrintable(QString::number(foundAtStart))); // the state, its set bits, the alarm

    // Restarted sooner than the logging period.
    runOnce(2);
    // New records are appended, so whatever lies beyond the first run's length was written by the
    // second.
    const QByteArray added = fileBytes(eventLog).mid(first.size());
    QList<int> events;
    // Packs address and event into one number, so a stray record shows whose it is: unit 3 with
    // event 7 would give 3007. The expected values are bare event codes, which only records with
    // address 0 can equal.
    for (int at = 0; at < added.size(); at += EventLogRecord::RecordSize)
        events << quint8(added.at(at + 4)) * 1000 + quint8(added.at(at + 5));
    QCOMPARE(events, QList<int>({LogEvents::ProgramStarted, LogEvents::ProgramStopped}));
    QVERIFY2(!told.contains(QStringLiteral("ups-alarm")), qPrintable(told));
    QCOMPARE(fileBytes(notified).count("ups-alarm"), 1);
    QVERIFY(QFile::exists(data + QStringLiteral("/EventLogBaseline.json")));
}

void TstMonitor::monitorsThroughAGateway_data()
{
    // The value is the simulator's own option. The test passes it on as it is and also uses it to
    // choose which of the two port getters to ask.
    QTest::addColumn<QString>("transport");
    QTest::newRow("rtu over tcp") << "--tcp-rtu";
    QTest::newRow("modbus tcp") << "--modbus-tcp";
}

// The same rows and events over a gateway as over a serial port, and a dropped connection recovered unattended.
void TstMonitor::monitorsThroughAGateway()
{
    QFETCH(QString, transport);
    QTemporaryDir dir;
    // Port 0 lets the system choose a free port, so the address is known only after start() and is
    // asked for below. The connection is dropped by the simulator's fault, while the serial test
    // kills the whole simulator: here the other end stays up throughout.
    UpsSimulator simulator({"--units", "3,5", "--scenario", "mains-failure=3@3", transport, "127.0.0.1:0", "--fault",
                            "drop-connection,unit=5,skip=12"});
    QVERIFY(simulator.start());
    const QString port = transport == QLatin1String("--tcp-rtu") ? simulator.tcpRtuPort() : simulator.modbusTcpPort();
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.ini"),
              "[Devices]\nDeviceVector=3, Reserve, 5, Plant\n[ParameterLog]\nLoggingPeriod=5000\n");

    Monitor monitor({"--port", port, "--data-dir", data, "--interval", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connected to %1 at 9600 Bd; 2 devices listed").arg(port)),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 lost; trying to reconnect").arg(port)),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 restored").arg(port)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("alert warning mains-lost: Reserve (address 3): mains lost")),
                             15000);
    const QString parameterLog = data + QStringLiteral("/ParameterLog.bin");
    // Rows of both units after the connection came back.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(parameterLog).size() >= 4 * ParameterLogRecord::RecordSize, 20000);
    monitor.process().terminate();
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitCode(), 0);

    const QByteArray rows = fileBytes(parameterLog);
    // A set drops duplicates and order, so the check asks only that both units have rows, however
    // many each got.
    QSet<int> units;
    for (int at = 0; at < rows.size(); at += ParameterLogRecord::RecordSize)
        units << ParameterLogRecord::AddressOf(rows.constData() + at);
    QCOMPARE(units, QSet<int>({3, 5}));
    const QByteArray events = fileBytes(data + QStringLiteral("/EventLog.bin"));
    // Comparing the whole list also bounds the count: a second loss, or a return logged twice,
    // would fail here even though the messages were all seen.
    QCOMPARE(programEvents(events), QList<int>({LogEvents::ProgramStarted, LogEvents::PortLost, LogEvents::PortRestored,
                                     LogEvents::ProgramStopped}));
}

void TstMonitor::deafGatewayIsReconnected_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("rtu over tcp") << "--tcp-rtu";
    QTest::newRow("modbus tcp") << "--modbus-tcp";
}

// A gateway that keeps the connection open but answers nothing more on it, while it answers a new one: the
// monitor connects anew by itself, rows resume, and the loss is logged once.
void TstMonitor::deafGatewayIsReconnected()
{
    QFETCH(QString, transport);
    QTemporaryDir dir;
    // With the connection still open, no socket error reports the loss. The monitor can conclude
    // it only from requests that stay unanswered, which is why the waits here are longer than for
    // a dropped connection.
    UpsSimulator simulator({"--units", "3,5", transport, "127.0.0.1:0", "--fault", "freeze-connection,unit=5,skip=12"});
    QVERIFY(simulator.start());
    const QString port = transport == QLatin1String("--tcp-rtu") ? simulator.tcpRtuPort() : simulator.modbusTcpPort();
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.ini"),
              "[Devices]\nDeviceVector=3, Reserve, 5, Plant\n[ParameterLog]\nLoggingPeriod=5000\n");

    Monitor monitor({"--port", port, "--data-dir", data, "--interval", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connected to %1 at 9600 Bd; 2 devices listed").arg(port)),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 lost; trying to reconnect").arg(port)),
                             30000);
    // Measured for the test's output only; the limit is the timeout of the wait that follows.
    QElapsedTimer sinceLost;
    sinceLost.start();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connection to %1 restored").arg(port)), 30000);
    qInfo("restored %lld ms after the loss was told", sinceLost.elapsed());
    const QString parameterLog = data + QStringLiteral("/ParameterLog.bin");
    // Taken after the return was told, so the two further records must have been read over the new
    // connection. A row written just before this line only makes the test wait for later ones.
    const qint64 rowsBefore = fileBytes(parameterLog).size();
    // Rows of both units on the new connection.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(parameterLog).size() >= rowsBefore + 2 * ParameterLogRecord::RecordSize, 30000);
    monitor.process().terminate();
    QVERIFY(monitor.process().waitForFinished(10000));
    QCOMPARE(monitor.process().exitCode(), 0);

    const QByteArray events = fileBytes(data + QStringLiteral("/EventLog.bin"));
    QCOMPARE(programEvents(events), QList<int>({LogEvents::ProgramStarted, LogEvents::PortLost, LogEvents::PortRestored,
                                     LogEvents::ProgramStopped}));
}

// The data folder's disk fills while the monitor runs: the stop says what could not be written and exits 1, and
// the next start writes it.
void TstMonitor::fullDiskAtTheStopIsTold()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("data")), QStringLiteral("2m"));
    if (!disk.mounted)
        QSKIP("needs root and permission to mount a small file system");
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    UpsSimulator simulator({"--units", "3", "--link", link});
    QVERIFY(simulator.start());
    writeFile(disk.path + QStringLiteral("/config.ini"), "[Devices]\nDeviceVector=3, Reserve\n");
    const QString eventLog = disk.path + QStringLiteral("/EventLog.bin");
    // Reads the log while the monitor may be appending to it, hence the bound for whole records.
    // Any record with address 3 will do.
    const auto unitLogged = [&eventLog] {
        const QByteArray events = fileBytes(eventLog);
        for (int at = 0; at + EventLogRecord::RecordSize <= events.size(); at += EventLogRecord::RecordSize) {
            if (quint8(events.at(at + 4)) == 3)
                return true;
        }
        return false;
    };
    // Declared outside the block because the log's size at the moment the disk was full is
    // compared after the first monitor is gone.
    qint64 full = 0;
    {
        Monitor monitor({"--port", link, "--data-dir", disk.path, "--interval", "1"});
        // Its state at start logged and its first complete reading's row written, the unit stays quiet: nothing
        // more is written until the stop. (Before that row, a slow machine's first reading may have missed a word,
        // whose records would come after the page below was filled.)
        const QString parameterLog = disk.path + QStringLiteral("/ParameterLog.bin");
        QTRY_VERIFY_WITH_TIMEOUT(unitLogged() && fileBytes(parameterLog).size() >= ParameterLogRecord::RecordSize,
                                 15000);
        // The log's last page filled with records of another unit, then the rest of the disk taken: the stop's
        // record finds no room.
        {
            // The enclosing block closes the file, and so writes out its buffer, before the rest
            // of the disk is taken; otherwise these records might themselves find no room.
            QFile log(eventLog);
            QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Append));
            // A file's last block has room left even on a full disk, so a small record could still
            // be appended. This is the distance to the next multiple of 4096: 3996 for a size of
            // 100, and a full 4096, never 0, for a size that is already a multiple. Only whole
            // records are written, so anything left over is too short for one more.
            const qint64 room = 4096 - log.size() % 4096;
            // A well-formed record, zero but for address, event and status. Address 200 is neither
            // the listed unit nor the program's own, so programEvents() passes over these records
            // later.
            QByteArray other(EventLogRecord::RecordSize, '\0');
            other[4] = char(200);
            other[5] = char(ControllerStates::Online);
            other[6] = char(EventStatus::Occur);
            QVERIFY(log.write(other.repeated(int(room / EventLogRecord::RecordSize))) > 0);
        }
        const QString filler = disk.fill();
        full = QFileInfo(eventLog).size();
        monitor.process().terminate();
        QVERIFY(monitor.process().waitForFinished(10000));
        // The stop is still orderly, but exit code 1 lets a service manager see that something was
        // not written.
        QCOMPARE(monitor.process().exitCode(), 1);
        const QString output = monitor.errorOutput();
        // The stop's record; the first row too when the disk filled before it was written (a slow machine).
        QVERIFY2(output.contains(QRegularExpression(QStringLiteral("1 event record and [01] parameter rows? could not be "
                                                                   "written at the stop \\(.*\\); kept in .*LogSpool.bin"))),
                 qPrintable(output));
        // Frees the room that the next start needs to write the record kept back.
        QVERIFY(QFile::remove(filler));
    }
    // The size is the same as when the disk was full, so the failed write left no part of a record
    // behind and later records stay aligned.
    QCOMPARE(QFileInfo(eventLog).size(), full);
    // A run that only edits the list needs no port and ends by itself, yet it opens the logs,
    // writes what was kept and records its own start and stop.
    Monitor again({"--data-dir", disk.path, "--add-device", "3, Reserve"});
    QVERIFY(again.process().waitForFinished(10000));
    QCOMPARE(again.process().exitCode(), 0);
    // The first run's stop, written by the second, before its own start and stop.
    const QByteArray events = fileBytes(eventLog);
    QCOMPARE(programEvents(events), QList<int>({LogEvents::ProgramStarted, LogEvents::ProgramStopped, LogEvents::ProgramStarted,
                                  LogEvents::ProgramStopped}));
    // The offset full is where the first run's stop would have gone. Finding a stop there, and not
    // the second run's start, shows that the kept record was written first.
    QCOMPARE(quint8(events.at(full + 5)), quint8(LogEvents::ProgramStopped));
}

// A unit whose replies come after the reply wait now and then still gets its rows: a late reply costs its own
// exchange, never the next one's.
void TstMonitor::lateUnitKeepsItsRows()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    UpsSimulator simulator({"--units", "3", "--link", link, "--fault", "delay,unit=3,rate=0.3,ms=700"});
    QVERIFY(simulator.start());
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.ini"), "[Devices]\nDeviceVector=3, Reserve\n[ParameterLog]\nLoggingPeriod=5000\n");
    Monitor monitor({"--port", link, "--data-dir", data, "--interval", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(monitor.told(QStringLiteral("Connected to %1").arg(link)), 10000);
    QElapsedTimer running;
    running.start();
    const QString parameterLog = data + QStringLiteral("/ParameterLog.bin");
    // Serves as a plain delay of 36 seconds, a second more than seven periods. Events are still
    // processed during it, so the monitor's output is collected all the while.
    QTRY_VERIFY_WITH_TIMEOUT(running.elapsed() >= 36000, 45000);
    monitor.process().terminate();
    QVERIFY(monitor.process().waitForFinished(10000));
    // Seven periods of five seconds: at the fault's rate a period without a single whole poll is rare, two are
    // very rare; before late replies were dropped, they were common.
    const int rows = fileBytes(parameterLog).size() / ParameterLogRecord::RecordSize;
    qInfo("%d rows in %lld s, %d replies late", rows, static_cast<long long>(running.elapsed() / 1000),
          simulator.count("-- unit 3 late"));
    // Five rows out of seven periods leave room for two that had no whole poll.
    QVERIFY2(rows >= 5, qPrintable(QStringLiteral("%1 rows, %2 replies late")
                                       .arg(rows)
                                       .arg(simulator.count("-- unit 3 late"))));
    // Without one late reply the count of rows would prove nothing about late replies.
    QVERIFY(simulator.count("-- unit 3 late") > 0);
}

void TstMonitor::serviceUnitIsValid_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    // The unit for a bus is a template, so it is saved under a name with an instance after the @
    // sign. systemd takes the instance from the file name, and the template's own name would leave
    // it empty.
    QTest::newRow("a bus") << QStringLiteral(VANTREL_MONITOR_UNIT) << QStringLiteral("vantrel-monitor@ttyUSB0.service");
    QTest::newRow("a site") << QStringLiteral(VANTREL_SITE_UNIT) << QStringLiteral("vantrel-monitor-site.service");
}

void TstMonitor::serviceUnitIsValid()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QString unit = QString::fromUtf8(fileBytes(source));
    // Also catches a source that could not be read, as fileBytes() would then have returned
    // nothing.
    QVERIFY(unit.contains(QStringLiteral("ExecStart=")));
    // The installed program is not there yet: the one just built stands in for it.
    unit.replace(QRegularExpression(QStringLiteral("ExecStart=\\S+")), QStringLiteral("ExecStart=" VANTREL_MONITOR));
    QTemporaryDir dir;
    const QString instance = dir.filePath(name);
    writeFile(instance, unit.toUtf8());
    QProcess verify;
    verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), instance});
    QVERIFY(verify.waitForFinished(60000));
    const QString output = QString::fromUtf8(verify.readAllStandardError() + verify.readAllStandardOutput());
    // Warnings may come with exit code 0, so any output at all fails the test and is shown as the
    // reason.
    QVERIFY2(verify.exitCode() == 0 && output.trimmed().isEmpty(), qPrintable(output));
}

void TstMonitor::alertsReadTheSameInBothPrograms()
{
    // Each program on a simulated unit of its own with a fan fault, each telling its alerts to the same kind of
    // notify command.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("notify.sh"));
    writeFile(script, "#!/bin/sh\necho \"$VANTREL_EVENT|$VANTREL_MESSAGE\" >> \"$1\"\n", QFileDevice::ExeOwner);
    // Gives each program a data folder with the same device and script but a notified.txt of its
    // own, so the two outputs cannot mix. Returns the folder's path.
    const auto prepare = [&](const QString &name) {
        const QString data = dir.filePath(name);
        QDir().mkpath(data);
        writeFile(data + QStringLiteral("/config.ini"),
                  QStringLiteral("[Devices]\nDeviceVector=2, Plant floor\n[Notify]\nCommand=%1 %2/notified.txt\n")
                      .arg(script, data)
                      .toUtf8());
        return data;
    };
    // The same unit and scenario for both, so a difference in the alert can only come from the
    // programs. Two simulators are needed because each program holds a port of its own.
    const QStringList simulatorArguments = {"--units", "2", "--scenario", "fan-fault"};
    UpsSimulator forMonitor(simulatorArguments);
    UpsSimulator forDesktop(simulatorArguments);
    QVERIFY(forMonitor.start() && forDesktop.start());
    const QString monitorData = prepare(QStringLiteral("monitor"));
    const QString desktopData = prepare(QStringLiteral("desktop"));

    Monitor monitor({"--port", forMonitor.port(), "--data-dir", monitorData, "--interval", "1"});
    QProcess desktop;
    desktop.start(QStringLiteral(VANTREL_EXECUTABLE),
                  {"--port", forDesktop.port(), "--connect", "--data-dir", desktopData});
    // The first line about an alarm, or an empty string while there is none, which the waits below
    // use as their sign to go on. Lines about other events are passed over, as their order may
    // differ between the programs.
    const auto alarmLine = [](const QString &data) {
        const QByteArrayList lines = fileBytes(data + QStringLiteral("/notified.txt")).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("ups-alarm|"))
                return QString::fromUtf8(line);
        }
        return QString();
    };
    // A start, a poll and the notify command: seconds, but the desktop program under a sanitizer on two busy
    // cores has taken 25.
    QTRY_VERIFY_WITH_TIMEOUT(!alarmLine(monitorData).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!alarmLine(desktopData).isEmpty(), 60000);
    // Killed without a look at its exit code: its alert is already in the file, and nothing else
    // of it is compared.
    desktop.kill();
    desktop.waitForFinished(5000);
    QCOMPARE(alarmLine(monitorData), alarmLine(desktopData));
    // The catalogue's words, not the vocabulary's identifier.
    QVERIFY2(alarmLine(monitorData).contains(QStringLiteral("Fan fault")), qPrintable(alarmLine(monitorData)));
    // Everything after the first bar is the message, so "ups-alarm|text" gives "text". Finding it
    // on standard error ties the journal's wording to that of the notify command.
    QVERIFY(monitor.told(alarmLine(monitorData).section(QLatin1Char('|'), 1)));
}

// Supplies main() with an application object, which the waits need to process events. The moc
// output is included below because the class with Q_OBJECT is declared in a source file and not in
// a header.
QTEST_MAIN(TstMonitor)
#include "tst_Monitor.moc"
