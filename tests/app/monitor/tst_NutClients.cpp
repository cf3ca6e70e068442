/*
 * Tests the UPS monitor from outside, judging it by what NUT clients, plain sockets, its error
 * output and its files show. Each test builds its own Site, with a simulator scenario or fault and
 * a configuration where it needs one, and then starts the program; the tests share no state
 * through class members. The programs run as separate processes in real time, so a test first
 * waits for a known state, such as a unit reading OL, and only then compares values. Configuration
 * has to be set before start(). Later changes are awaited with the QTRY macros, which evaluate
 * their condition again and again while events are processed.
 */
#include "MonitorSite.h"
#include "Upsmon.h"
#include "TestCertificates.h"
#include "devices/CommandRunner.h"
#include "records/EventLogModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <QtTest>
#include <algorithm>
#include <QTimer>
#include <QTcpSocket>

#include <memory>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

using Run = ProgramRun;
using Site = MonitorSite;

// Runs upscmd, certutil and the monitor's one-shot --identity edits; upsc goes through site.upsc()
// instead. Callers judge the result by its exit code and by its output and error text, which are
// kept apart.
Run run(const QString &program, const QStringList &arguments)
{
    return RunProgram(program, arguments);
}

} // namespace

// Network UPS Tools' own clients against the headless monitor and the simulator.
class TstNutClients : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these private slots by name through the meta-object and runs them in the order
    // declared. initTestCase runs before the others, and a slot ending in _data fills the table
    // for its namesake instead of being a test of its own.
    void initTestCase();
    void upscReadsEveryVariableAndFollowsTheMains();
    void silentUnitIsStale();
    void idleConnectionsDoNotLockUpscOut();
    void instantCommandsWithUpscmd();
    void identityOnceEntered();
    void desktopProgramServesToo();
    void upsmonLogsInOverTls();
    void badCertificateStopsTheMonitor();
    void upsmonShutsDownOnlyOnLowBattery_data();
    void upsmonShutsDownOnlyOnLowBattery();
};

void TstNutClients::initTestCase()
{
    // QSKIP inside initTestCase skips every test of the class, not just this function. Only upsc
    // is looked for here, because upsmon and certutil are needed by a few tests that check for
    // them and skip on their own.
    if (QStandardPaths::findExecutable(QStringLiteral("upsc")).isEmpty())
        QSKIP("nut-client is not installed (scripts/install-deps installs it): upsc, upscmd and upsmon are missing");
}

void TstNutClients::upscReadsEveryVariableAndFollowsTheMains()
{
    Site site({QStringLiteral("--scenario"), QStringLiteral("mains-failure=8@3")});
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);

    // With -L upsc prints the description after each name. The comparison is exact, so it also
    // proves the order of the units and that no others are offered.
    const Run list = site.upsc({QStringLiteral("-L"), site.address()});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, QStringLiteral("ups1: Hall\nups3: Lab\n"));

    const QMap<QString, QString> values = site.variables(1);
    const QStringList expected = {"device.type", "driver.name", "ups.status", "ups.load", "battery.charge",
                                  "battery.runtime", "battery.voltage", "battery.charge.low", "battery.runtime.low",
                                  "input.voltage", "output.voltage", "input.phases", "input.L1-N.voltage",
                                  "input.L2-N.voltage", "input.L3-N.voltage", "output.phases",
                                  "output.L1-N.voltage", "output.L2-N.voltage", "output.L3-N.voltage",
                                  "output.frequency", "input.frequency", "output.L1.power.percent", "output.L2.power.percent",
                                  "output.L3.power.percent"};
    // Equal sizes together with the contains() loop below make this an exact match: the 24
    // expected names are all different, so an extra variable fails here and a missing one fails in
    // the loop with its name. A variable added to the monitor therefore has to be added to the
    // list too.
    QCOMPARE(values.keys().size(), expected.size());
    for (const QString &name : expected)
        QVERIFY2(values.contains(name), qPrintable(name));
    QCOMPARE(values.value("device.type"), QStringLiteral("ups"));
    QCOMPARE(values.value("driver.name"), QStringLiteral("vantrel"));
    QCOMPARE(values.value("input.phases"), QStringLiteral("3"));
    QCOMPARE(values.value("output.phases"), QStringLiteral("3"));
    // The simulator's values: full battery, an hour of back-up, voltages near 230 V, 50 Hz, loads near 38 %.
    QCOMPARE(values.value("battery.charge"), QStringLiteral("100"));
    QCOMPARE(values.value("battery.runtime"), QStringLiteral("3600"));
    const auto within = [&values](const char *name, double low, double high) {
        bool number = false;
        const double value = values.value(QLatin1String(name)).toDouble(&number);
        return number && value >= low && value <= high;
    };
    QVERIFY(within("battery.voltage", 13.4, 13.8));
    // Input voltages may stray 3.1 V from 230 V, while the output voltages below get only 0.7 V.
    // The name is passed as the message so that a failure tells which phase was off.
    for (const char *name : {"input.voltage", "input.L1-N.voltage", "input.L2-N.voltage", "input.L3-N.voltage"})
        QVERIFY2(within(name, 226.9, 233.1), name);
    for (const char *name : {"output.voltage", "output.L1-N.voltage", "output.L2-N.voltage", "output.L3-N.voltage"})
        QVERIFY2(within(name, 229.3, 230.7), name);
    QCOMPARE(values.value("battery.charge.low"), QStringLiteral("20"));
    QCOMPARE(values.value("battery.runtime.low"), QStringLiteral("300"));
    QVERIFY(within("output.frequency", 49.9, 50.1));
    QVERIFY(within("input.frequency", 49.9, 50.1));
    for (const char *name : {"ups.load", "output.L1.power.percent", "output.L2.power.percent",
                             "output.L3.power.percent"})
        QVERIFY2(within(name, 32, 44), name);
    // Numbers the protocol's way: a dot, one decimal.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d$")).match(values.value("output.frequency")).hasMatch());

    // Unit 3 loses its mains after eight seconds and gets it back eight seconds later.
    // The mains alarm the unit raises makes it ALARM too, as NUT drivers do.
    QTRY_VERIFY_WITH_TIMEOUT(site.status(3) == QLatin1String("OB DISCHRG ALARM"), 20000);
    // Only the start of the alarm text is compared, so further text after the mains alarm does not
    // fail the test.
    QVERIFY(site.variables(3).value("ups.alarm").startsWith(QLatin1String("MainsVoltAbnormal")));
    // Only the beginning is compared, because ALARM may still follow OL for a while after the
    // mains return.
    QTRY_VERIFY_WITH_TIMEOUT(site.status(3).startsWith(QLatin1String("OL")), 20000);
    // The failure was given to unit 3 alone, so unit 1 must still read plain OL; this catches
    // state leaking from one unit to another.
    QCOMPARE(site.status(1), QStringLiteral("OL"));
}

void TstNutClients::silentUnitIsStale()
{
    // The unit has to answer for a while before it falls silent. The test waits for OL first, so
    // that the stale answer later is a change from good data and not a unit that was never read.
    Site site({QStringLiteral("--fault"), QStringLiteral("silent,unit=3,skip=20,rate=1")});
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(3) == QLatin1String("OL"), 15000);
    // Three polling ticks after its last answer the unit is stale, for upsc as for upsmon.
    QTRY_VERIFY_WITH_TIMEOUT(site.upsc({site.unit(3), QStringLiteral("ups.status")}).err.contains(
                                 QLatin1String("Data stale")),
                             30000);
    // Asking for the whole unit has to fail as well, with nothing on standard output, so a script
    // never takes old readings for current ones.
    const Run stale = site.upsc({site.unit(3)});
    QVERIFY(stale.exitCode != 0);
    QVERIFY(stale.out.isEmpty());
    // One silent unit must not make the other one stale.
    QCOMPARE(site.status(1), QStringLiteral("OL"));
    // A unit not listed is not there at all.
    QVERIFY(site.upsc({site.unit(2), QStringLiteral("ups.status")}).err.contains(QLatin1String("Unknown UPS")));
}

// Eight connections from the address that say nothing and eight that trickle a line a byte at a time fill its
// places: upsc from the same address gets in once they are no longer new (10 s), the tricklers are cut off.
void TstNutClients::idleConnectionsDoNotLockUpscOut()
{
    Site site({});
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    // The address ends in a colon and the port; section() with -1 takes the part after the last
    // colon.
    const quint16 port = quint16(site.address().section(QLatin1Char(':'), -1).toUInt());
    // Sockets cannot be copied or moved, so the vector owns them through pointers. Indexes 0 to 7
    // stay silent after their first answer and 8 to 15 trickle; the checks at the end rely on this
    // split.
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    for (int i = 0; i < 16; ++i) {
        hostile.push_back(std::make_unique<QTcpSocket>());
        hostile.back()->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(hostile.back()->waitForConnected(5000));
        // Answered once, so taken by the server (not only by the kernel's queue) before upsc comes; never
        // logged in.
        hostile.back()->write("VER\n");
        QVERIFY(hostile.back()->waitForReadyRead(10000));
        hostile.back()->readAll();
    }
    QElapsedTimer since;
    since.start();
    // Declared after the sockets so that it is destroyed before them, also when a failed check
    // returns early: its handler refers to the vector. It fires only while events are processed,
    // which the QTRY macros do as they wait.
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&] {
        // One byte every half second and no newline ever: the connection is never quiet for long,
        // yet its line is never complete. After 10 s about 20 bytes have been sent. Sockets
        // already closed by the server are passed over.
        for (size_t i = 8; i < hostile.size(); ++i) {
            if (hostile[i]->state() == QAbstractSocket::ConnectedState)
                hostile[i]->write("G");
        }
    });
    trickle.start(500);
    // At first they hold every place of the address.
    QVERIFY(site.status(1).isEmpty());
    // The wait is longer than the 25 s allowed below, so an answer that is a little late still
    // gets its time printed before the test fails on it.
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 30000);
    qInfo("upsc answered %lld ms after the connections were opened", since.elapsed());
    QVERIFY(since.elapsed() < 25000);
    // The timer keeps running during this wait, so these sockets are cut off while still sending
    // and not for having gone quiet.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(hostile.cbegin() + 8, hostile.cend(),
                                         [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; }),
                             30000);
    trickle.stop();
    // The eight silent connections must still be open: upsc was let in without closing them.
    QVERIFY(std::all_of(hostile.cbegin(), hostile.cbegin() + 8,
                        [](const auto &socket) { return socket->state() == QAbstractSocket::ConnectedState; }));
}

void TstNutClients::instantCommandsWithUpscmd()
{
    Site site({});
    // replace() leaves the text as it is when the words are not found, so a change to the default
    // list of commands would show up as test.battery.start missing from the listing below.
    site.setConfig(MonitorSite::DefaultConfig().replace("load.off, load.on", "load.off, load.on, test.battery.start"));
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);

    // Listing needs no user name or password. The configuration line above adds only
    // test.battery.start, yet test.battery.stop is expected in the list as well.
    const Run commands = run(QStringLiteral("upscmd"), {QStringLiteral("-l"), site.unit(1)});
    QCOMPARE(commands.exitCode, 0);
    for (const char *name : {"load.off", "load.on", "test.battery.start", "test.battery.stop"})
        QVERIFY2(commands.out.contains(QLatin1String(name)), name);

    // A user without the right is refused and nothing happens.
    const Run refused = run(QStringLiteral("upscmd"), {QStringLiteral("-u"), QStringLiteral("mon"), QStringLiteral("-p"),
                                                       QStringLiteral("monpw"), site.unit(1), QStringLiteral("load.off")});
    QVERIFY(refused.exitCode != 0);
    QVERIFY2(refused.err.contains(QLatin1String("ACCESS-DENIED")), qPrintable(refused.err));
    // The right user with a wrong password must fail just like the user without the right. The
    // status is compared after both attempts, and the error output is searched further down for
    // any command credited to the first user.
    const Run wrong = run(QStringLiteral("upscmd"), {QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"),
                                                     QStringLiteral("adminpx"), site.unit(1), QStringLiteral("load.off")});
    QVERIFY(wrong.exitCode != 0);
    QCOMPARE(site.status(1), QStringLiteral("OL"));

    const Run done = run(QStringLiteral("upscmd"), {QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"),
                                                    QStringLiteral("adminpw"), site.unit(1), QStringLiteral("load.off")});
    QCOMPARE(done.exitCode, 0);
    // The OK is accepted on either stream.
    QVERIFY2(done.out.contains(QLatin1String("OK")) || done.err.contains(QLatin1String("OK")),
             qPrintable(done.out + done.err));
    // The exit code tells that the command was accepted; the unit itself shows the result only in
    // a later reading, so the status is awaited. Unit 3 must stay as it was.
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL OFF"), 10000);
    QCOMPARE(site.status(3), QStringLiteral("OL"));
    QTRY_VERIFY(site.errorOutput().contains(
        QLatin1String("Network UPS Tools: load.off on ups1 by admin from 127.0.0.1 done")));
    QVERIFY(!site.errorOutput().contains(QLatin1String("by mon")));

    // In the event log as the Control page's commands are, naming the client; carried out once the unit's
    // readings show its output off.
    const auto logged = [&site] {
        // A new model is loaded on every call, so each retry of the comparison below reads the log
        // file as it is then. The spy is made before load() so that the loaded signal cannot be
        // missed, and a load that does not finish gives an empty list, which does not match.
        EventLogModel events(site.dir() + QStringLiteral("/EventLog.bin"));
        QSignalSpy loaded(&events, &LogTableModel::loaded);
        events.load();
        QStringList texts;
        if (!loaded.wait(30000))
            return texts;
        // Walks from the last row to the first, because the model lists the newest event on top;
        // the texts come out in order of time, with Sent before Carried out. Column 2 holds the
        // event's name and column 3 its text.
        for (int row = events.rowCount() - 1; row >= 0; --row) {
            if (events.index(row, 2).data().toString() == QLatin1String("CMD_InvertorTurnOff"))
                texts << events.index(row, 3).data().toString();
        }
        return texts;
    };
    // The whole list is compared, so exactly one load.off may be in the log: the two refused
    // attempts must have left no rows of this command.
    QTRY_COMPARE_WITH_TIMEOUT(logged(), (QStringList{"Sent (Network UPS Tools user admin at 127.0.0.1)",
                                                     "Carried out (Network UPS Tools user admin at 127.0.0.1)"}),
                              20000);

    // A battery test's outcome and date, as clients of NUT's drivers read them.
    QVERIFY(!site.variables(1).contains(QStringLiteral("ups.test.result")));
    // The words go after the unit, so a command and its argument are passed as two entries:
    // test.battery.start and 3 end up as the last two arguments. Only the exit code comes back,
    // which lets the caller retry.
    const auto command = [&site](const QStringList &words) {
        const Run given = run(QStringLiteral("upscmd"), QStringList{QStringLiteral("-u"), QStringLiteral("admin"),
                                                                    QStringLiteral("-p"), QStringLiteral("adminpw"),
                                                                    site.unit(1)}
                                                            + words);
        return given.exitCode;
    };
    QCOMPARE(command({QStringLiteral("load.on")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 10000);
    // Once load.on is carried out: one command at a time.
    // Sent once: the macro looks at its condition again after it held.
    bool started = false;
    // While load.on is still being carried out the command is refused, started stays false and the
    // macro tries again. Once accepted, started cuts the expression short, so the final check does
    // not begin a second test. The limit allows for the full deadline of the earlier command and
    // some time more.
    QTRY_VERIFY_WITH_TIMEOUT(started || (started = command({QStringLiteral("test.battery.start"), QStringLiteral("3")}) == 0),
                             CommandRunner::DefaultDeadline + 15000);
    QTRY_COMPARE_WITH_TIMEOUT(site.variables(1).value(QStringLiteral("ups.test.result")),
                              QStringLiteral("Done and passed"), 30000);
    const QDateTime tested =
        QDateTime::fromString(site.variables(1).value(QStringLiteral("ups.test.date")), Qt::ISODate);
    // isValid() is needed because secsTo() gives 0 for an invalid date, so a missing or unreadable
    // one would otherwise pass as just now.
    QVERIFY(tested.isValid() && qAbs(tested.secsTo(QDateTime::currentDateTime())) < 60);
}

void TstNutClients::identityOnceEntered()
{
    Site site({});
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    // Nothing is made up before the operator enters it.
    for (const QString &name : site.variables(1).keys())
        QVERIFY2(!name.contains(QLatin1String("mfr")) && !name.contains(QLatin1String("model"))
                     && !name.contains(QLatin1String("serial")) && name != QLatin1String("battery.date"),
                 qPrintable(name));
    // The monitor is stopped before its data folder is edited by another run of the same program,
    // and started again afterwards, so the values read later must have come from the file.
    QCOMPARE(site.stop(), 0);

    // The values are chosen to be awkward: quotes in the model and a comma in the location have to
    // survive the command line, the INI file and the NUT protocol, each with its own quoting.
    const Run edit = run(QStringLiteral(VANTREL_MONITOR),
                         {QStringLiteral("--data-dir"), site.dir(), QStringLiteral("--identity"),
                          QStringLiteral("1:manufacturer=Mirrox"), QStringLiteral("--identity"),
                          QStringLiteral("1:model=PX 10 \"rev B\""), QStringLiteral("--identity"),
                          QStringLiteral("1:serial=AB-123"), QStringLiteral("--identity"),
                          QStringLiteral("1:location=Hall, north"), QStringLiteral("--identity"),
                          QStringLiteral("1:battery-date=2024-05-01")});
    QVERIFY2(edit.exitCode == 0, qPrintable(edit.err));
    // A part given on its own, the one left out of the comparison before, is kept too.
    const Run attached = run(QStringLiteral(VANTREL_MONITOR), {QStringLiteral("--data-dir"), site.dir(),
                                                               QStringLiteral("--identity"),
                                                               QStringLiteral("1:attached-devices=Rack A")});
    QVERIFY2(attached.exitCode == 0, qPrintable(attached.err));
    QFile config(site.dir() + QStringLiteral("/config.ini"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray kept = config.readAll();
    // The location stands in quotes because an INI file read by QSettings takes a bare comma as a
    // list separator. The attached devices are checked only here, since no variable is compared
    // for them below.
    for (const char *line : {"Identity\\1\\Manufacturer=Mirrox", "Identity\\1\\Serial=AB-123",
                             "Identity\\1\\Location=\"Hall, north\"", "Identity\\1\\BatteryDate=2024-05-01",
                             "Identity\\1\\AttachedDevices=Rack A"})
        QVERIFY2(kept.contains(line), kept.constData());
    QVERIFY(site.start());
    QTRY_VERIFY_WITH_TIMEOUT(site.status(1) == QLatin1String("OL"), 15000);
    const QMap<QString, QString> values = site.variables(1);
    // Manufacturer, model and serial are each served under two names, device.* and ups.*, and the
    // pair must agree. Unit 3 was given no identity and must not show unit 1's.
    QCOMPARE(values.value("device.mfr"), QStringLiteral("Mirrox"));
    QCOMPARE(values.value("ups.mfr"), QStringLiteral("Mirrox"));
    QCOMPARE(values.value("device.model"), QStringLiteral("PX 10 \"rev B\""));
    QCOMPARE(values.value("ups.model"), QStringLiteral("PX 10 \"rev B\""));
    QCOMPARE(values.value("device.serial"), QStringLiteral("AB-123"));
    QCOMPARE(values.value("ups.serial"), QStringLiteral("AB-123"));
    QCOMPARE(values.value("device.location"), QStringLiteral("Hall, north"));
    QCOMPARE(values.value("battery.date"), QStringLiteral("2024-05-01"));
    QVERIFY(!site.variables(3).contains(QStringLiteral("device.mfr")));

    // A part that cannot be kept is refused with a line, and nothing is changed.
    const Run bad = run(QStringLiteral(VANTREL_MONITOR), {QStringLiteral("--data-dir"), site.dir(),
                                                          QStringLiteral("--identity"),
                                                          QStringLiteral("1:battery-date=2024-13-01")});
    // The date has the right shape but month 13, so checking the pattern of digits alone would let
    // it through.
    QCOMPARE(bad.exitCode, 2);
    QVERIFY2(bad.err.contains(QLatin1String("YYYY-MM-DD")), qPrintable(bad.err));
}

void TstNutClients::desktopProgramServesToo()
{
    Site site({});
    // The same Site and clients are used with the desktop program in place of the headless
    // monitor.
    QVERIFY(site.start(QStringLiteral(VANTREL_EXECUTABLE), {QStringLiteral("--connect")}));
    QTRY_VERIFY_WITH_TIMEOUT(site.status(3) == QLatin1String("OL"), 20000);
    // With -l upsc prints names only, so the descriptions seen with -L are absent here.
    QCOMPARE(site.upsc({QStringLiteral("-l"), site.address()}).out, QStringLiteral("ups1\nups3\n"));
}

void TstNutClients::upsmonLogsInOverTls()
{
    const QString upsmon = Upsmon::Program();
    if (upsmon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty())
        QSKIP("upsmon of nut-client or certutil of libnss3-tools is not installed");
    Site site({QStringLiteral("--scenario"), QStringLiteral("mains-failure=6@3")});
    TestCertificates certificates;
    QString error;
    QVERIFY2(certificates.make(site.dir(), &error), qPrintable(error));
    // The certificate and key are given by bare file name; they were made in the site's own
    // folder, which has to happen before start().
    site.setConfig(Site::DefaultConfig() + "Certificate=server.pem\nKey=server.key\nRequireTls=true\n");
    QVERIFY(site.start());
    // Waits for the message that the port is open, because the plain socket below connects once
    // and does not retry.
    QTRY_VERIFY_WITH_TIMEOUT(site.errorOutput().contains(QLatin1String("listening on")), 15000);

    // In the clear, credentials are refused with a reason; the data stays readable.
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, quint16(site.address().section(QLatin1Char(':'), 1).toUInt()));
    QVERIFY(plain.waitForConnected(5000));
    plain.write("USERNAME mon\n");
    // canReadLine() comes first because the macro evaluates its condition once more after it held:
    // by then the answer is already in the buffer and waitForReadyRead() would wait for new bytes
    // that do not come.
    QTRY_VERIFY(plain.canReadLine() || plain.waitForReadyRead(100));
    QCOMPARE(plain.readLine(), QByteArray("ERR ACCESS-DENIED STARTTLS-REQUIRED\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!site.status(1).isEmpty(), 15000);

    // upsmon trusts the test CA from an NSS folder, insists on TLS and checks the certificate.
    const QString nss = site.dir() + QStringLiteral("/nss");
    QVERIFY(QDir().mkpath(nss));
    // -N creates the certificate database, which has to exist before -A can add the CA to it.
    QCOMPARE(run(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), nss,
                                              QStringLiteral("--empty-password")}).exitCode, 0);
    QCOMPARE(run(QStringLiteral("certutil"), {QStringLiteral("-A"), QStringLiteral("-d"), nss, QStringLiteral("-n"),
                                              QStringLiteral("Vantrel test CA"), QStringLiteral("-t"),
                                              QStringLiteral("CT,C,C"), QStringLiteral("-i"), certificates.caFile})
                 .exitCode,
             0);
    // Only the test CA is in this database, so with CERTVERIFY and FORCESSL set a login shows that
    // the server's certificate was accepted and that nothing fell back to clear text.
    Upsmon monitor(site.dir(), upsmon, {site.unit(3)}, QStringLiteral("CERTPATH %1\nCERTVERIFY 1\nFORCESSL 1\n").arg(nss));
    QVERIFY(monitor.start());
    QTRY_VERIFY2_WITH_TIMEOUT(monitor.said("Logged into UPS"), monitor.log().constData(), 20000);
    // The handshake and the certificate check come before the login, so once the login is in the
    // log these two lines are looked for without waiting.
    QVERIFY2(monitor.said("SSL handshake done successfully"), monitor.log().constData());
    QVERIFY2(monitor.said("Intend to authenticate server 127.0.0.1 : SUCCESS"), monitor.log().constData());
    // It follows the unit's mains failure inside TLS.
    QTRY_VERIFY2_WITH_TIMEOUT(monitor.said("on battery"), monitor.log().constData(), 30000);
}

void TstNutClients::badCertificateStopsTheMonitor()
{
    Site site({});
    TestCertificates certificates;
    QString error;
    QVERIFY2(certificates.make(site.dir(), &error), qPrintable(error));
    // The key of another certificate: never served, TLS or not.
    site.setConfig(Site::DefaultConfig() + "Certificate=server.pem\nKey=other.key\n");
    QVERIFY(site.start());
    // The program has to end by itself; the exit code is only meaningful after that.
    QVERIFY(site.program().waitForFinished(30000));
    QCOMPARE(site.program().exitCode(), 2);
    QVERIFY2(site.errorOutput().contains(QLatin1String("cannot serve TLS")), qPrintable(site.errorOutput()));
    // A certificate that cannot be used must stop the program before it opens its port, so it
    // never falls back to serving without TLS.
    QVERIFY(!site.errorOutput().contains(QLatin1String("listening on")));
}

// At 10 % a second a full battery falls from 100 % to a low mark of 20 % within about 8 s, so the
// first row must end in a shutdown. In the second row 8 s at 1.5 % takes off 12 % and leaves 88 %,
// far above it. Column names and types must match the QFETCH lines of the test.
void TstNutClients::upsmonShutsDownOnlyOnLowBattery_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("shutdown");
    // The mains fail a few seconds after the start, most often after upsmon logged in (it tells battery mode
    // at its first poll too); the charge falls 10 % a second, or 1.5 % for 8 s.
    QTest::newRow("battery runs down") << "drain=4/10@3" << true;
    QTest::newRow("mains back before low battery") << "mains-failure=8@3" << false;
}

void TstNutClients::upsmonShutsDownOnlyOnLowBattery()
{
    QFETCH(QString, scenario);
    QFETCH(bool, shutdown);
    const QString upsmon = Upsmon::Program();
    if (upsmon.isEmpty())
        QSKIP("upsmon of nut-client is not installed");

    Site site({QStringLiteral("--scenario"), scenario});
    QVERIFY(site.start());
    // Any status will do, since the mains may already have failed by the time the first one
    // arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!site.status(3).isEmpty(), 15000);

    Upsmon monitor(site.dir(), upsmon, {site.unit(3)});
    QVERIFY(monitor.start());
    const QString flag = monitor.shutdownFlag();
    const auto said = [&monitor](const char *text) { return monitor.said(text); };
    const QByteArray &log = monitor.log();
    QTRY_VERIFY2_WITH_TIMEOUT(said("Logged into UPS"), log.constData(), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(said("on battery"), log.constData(), 40000);
    if (shutdown) {
        // The flag file stands for the shutdown, so the test can see upsmon's decision without the
        // machine going down.
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(flag), log.constData(), 60000);
        // The shutdown must have a low battery behind it, so LB has to be in the status when the
        // flag appears.
        QVERIFY(site.status(3).contains(QLatin1String("LB")));
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(said("on line power"), log.constData(), 30000);
        // Two more of upsmon's polls judged (its debug output tells each), in case a shutdown were on its way.
        const auto pollsSinceLinePower = [&monitor, &log] {
            // The result is dropped; the call is made so that the log counted on the next line is
            // up to date.
            monitor.said("");
            // Counts only what follows the first mention of line power, which the wait above has
            // already found. A log with one parse_status: before it and two after it gives 2.
            return log.mid(log.indexOf("on line power")).count("parse_status:");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(pollsSinceLinePower() >= 2, log.constData(), 20000);
        QVERIFY2(!QFile::exists(flag), log.constData());
    }
}

// Sockets, timers and the waits need an event loop but no windows, as even the desktop program
// runs as a separate process. The .moc file is included below because a class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstNutClients)
#include "tst_NutClients.moc"
