/*
 * Runs NotifyCommand against small shell scripts written to a temporary folder and checks how it
 * parses a command line, hands over an alert and copes with failing, hanging or too many runs. The
 * parse tests need no event loop; the others call setCommand first, attach signal spies, call run
 * and then let the event loop turn until runEnded has arrived. Nothing is mocked: the scripts run
 * as real processes, so the tests need a Unix shell and depend on real time. The scripts share one
 * folder.
 */
#include "devices/NotifyCommand.h"
#include "util/IniSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Puts a shebang line before the body and returns the path, or an empty string if the file cannot
// be opened. Opening with WriteOnly alone truncates, so a script of the same name from an earlier
// row is replaced.
QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    // Closed before it is made executable and run: Linux refuses to execute a file that is still
    // open for writing.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Leaves unit and bus unset; a test that looks at them fills them in itself.
Alert sampleAlert()
{
    Alert alert;
    alert.event = QStringLiteral("mains-lost");
    alert.severity = Alert::Severity::Warning;
    alert.address = 3;
    // Shell syntax in a name must reach the command as plain text.
    alert.deviceName = QStringLiteral("Room \"B\"; $(touch pwned)");
    alert.message = QStringLiteral("Room \"B\"; $(touch pwned) (address 3): mains lost");
    // A fixed offset of 3600 s, not local time, keeps the expected text "+01:00" the same on a
    // machine in another time zone.
    alert.time = QDateTime(QDate(2026, 12, 14), QTime(5, 30, 0), Qt::OffsetFromUTC, 3600);
    return alert;
}

} // namespace

class TstNotifyCommand : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void commandAsWrittenInTheSettingsFile_data();
    void commandAsWrittenInTheSettingsFile();
    void alertReachesTheEnvironment();
    void failuresAreToldOnce_data();
    void failuresAreToldOnce();
    void hangingCommandDoesNotBlock();
    void burstIsBounded();

private:
    // One folder for the whole run, as the test object lives through all rows; it is deleted
    // together with the object.
    QTemporaryDir m_dir;
};

void TstNotifyCommand::parse_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");
    const QString script = writeScript(m_dir.filePath(QStringLiteral("ok.sh")), "exit 0\n");
    // An existing file without the execute bit, so that "not executable" fails for its permissions
    // and not because the path is missing.
    QFile plain(m_dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QTest::newRow("absolute executable") << script << QStringList{script} << QString();
    QTest::newRow("with quoted arguments") << script + QStringLiteral(" \"to me\" -x")
                                           << QStringList{script, QStringLiteral("to me"), QStringLiteral("-x")}
                                           << QString();
    QTest::newRow("shell quoting") << script + QStringLiteral(R"( 'it''s' "a \"b\" \\c \d" e\ f "")")
                                   << QStringList{script, "its", R"(a "b" \c \d)", "e f", ""} << QString();
    QTest::newRow("quote not closed") << script + QStringLiteral(" \"to me") << QStringList()
                                      << QStringLiteral("not closed");
    // ok.sh does exist in the temporary folder; the line is refused because its path is relative.
    QTest::newRow("relative") << QStringLiteral("ok.sh") << QStringList() << QStringLiteral("not an absolute path");
    QTest::newRow("on the search path only") << QStringLiteral("mail -s x root") << QStringList()
                                             << QStringLiteral("not an absolute path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.sh")) << QStringList()
                             << QStringLiteral("not an executable file");
    QTest::newRow("not executable") << plain.fileName() << QStringList() << QStringLiteral("not an executable file");
    // A folder normally carries the execute bit too, so looking at that permission alone would let
    // this row through.
    QTest::newRow("a folder") << m_dir.path() << QStringList() << QStringLiteral("not an executable file");
}

void TstNotifyCommand::parse()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    QString reason;
    QCOMPARE(NotifyCommand::Parse(commandLine, &reason), expected);
    // Checked both ways: a good line must leave the reason empty, a bad one must name the cause.
    QVERIFY2(error.isEmpty() ? reason.isEmpty() : reason.contains(error), qPrintable(reason));
    NotifyCommand command;
    // setCommand must agree with Parse on the same line, and a refused line leaves a fresh command
    // disabled.
    QCOMPARE(command.setCommand(commandLine, &reason), error.isEmpty());
    QCOMPARE(command.isEnabled(), error.isEmpty());
}

void TstNotifyCommand::commandAsWrittenInTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("double quotes") << QByteArray(R"(--subject "UPS alert" --to ops@example.com)")
                                   << QStringList{"--subject", "UPS alert", "--to", "ops@example.com"};
    QTest::newRow("single quotes") << QByteArray(R"(--subject 'UPS "alert"')")
                                   << QStringList{"--subject", R"(UPS "alert")"};
    QTest::newRow("commas stay") << QByteArray("--to a@example.com,b@example.com")
                                 << QStringList{"--to", "a@example.com,b@example.com"};
    QTest::newRow("backslash and equals") << QByteArray(R"(--x=1 a\ b)") << QStringList{"--x=1", "a b"};
}

// What the settings reader would make of quotes, commas and backslashes does not reach the command: the line
// is read as written.
void TstNotifyCommand::commandAsWrittenInTheSettingsFile()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QStringList, expected);
    const QString script = writeScript(m_dir.filePath(QStringLiteral("ok.sh")), "exit 0\n");
    QFile file(m_dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Command stands twice in [Notify], and the later line, with spaces around its equals sign,
    // must win. The entry under [Other] comes last of all, so a reader that ignored sections would
    // return /bin/true.
    file.write("[Devices]\nDeviceVector=1, A\n[Notify]\nCommand=/bin/false\nCommand = " + script.toUtf8() + " "
               + arguments + "\n[Other]\nCommand=/bin/true\n");
    file.close();
    const IniSettings settings(m_dir.path(), QStringLiteral("config.ini"));
    QString reason;
    QCOMPARE(NotifyCommand::Parse(settings.rawValue(QStringLiteral("Notify"), QStringLiteral("Command")), &reason),
             QStringList{script} + expected);
    QVERIFY(settings.rawValue(QStringLiteral("Notify"), QStringLiteral("Missing")).isEmpty());
}

void TstNotifyCommand::alertReachesTheEnvironment()
{
    const QString out = m_dir.filePath(QStringLiteral("env.txt"));
    // The space in the script's name makes the quotes in the command line necessary. The script
    // moves to its own folder first, so that a touch expanded there would leave its file where the
    // last check looks. Sorting gives the lines a fixed order.
    const QString script = writeScript(m_dir.filePath(QStringLiteral("env dump.sh")),
                                       "cd \"$(dirname \"$0\")\"\nenv | grep '^VANTREL_' | sort > \"$1\"\n");
    NotifyCommand command;
    QString error;
    QVERIFY2(command.setCommand(QStringLiteral("\"%1\" \"%2\"").arg(script, out), &error), qPrintable(error));
    QSignalSpy ended(&command, &NotifyCommand::runEnded);
    QSignalSpy failed(&command, &NotifyCommand::failed);
    Alert alert = sampleAlert();
    alert.unit = QStringLiteral("b1-ups3");
    alert.bus = QStringLiteral("b1");
    command.run(alert);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(failed.count(), 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The list must match exactly, so a further variable with this prefix fails the test as well
    // as a missing one.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("VANTREL_BUS=b1"),
                        QStringLiteral("VANTREL_DEVICE_ADDRESS=3"),
                        QStringLiteral("VANTREL_DEVICE_NAME=Room \"B\"; $(touch pwned)"),
                        QStringLiteral("VANTREL_EVENT=mains-lost"),
                        QStringLiteral("VANTREL_MESSAGE=Room \"B\"; $(touch pwned) (address 3): mains lost"),
                        QStringLiteral("VANTREL_PLANNED_TEST=0"),
                        QStringLiteral("VANTREL_SEVERITY=warning"),
                        QStringLiteral("VANTREL_TIME=2026-12-14T05:30:00+01:00"),
                        QStringLiteral("VANTREL_UPS=b1-ups3"),
                    }));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
}

void TstNotifyCommand::failuresAreToldOnce_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<QString>("told");
    QTest::newRow("non-zero exit") << QByteArray("exit 3\n") << false << QStringLiteral("it exited with status 3");
    // exec replaces the shell with sleep, so ending the process ends the sleep itself and leaves
    // no child behind.
    QTest::newRow("past the time limit") << QByteArray("exec sleep 30\n") << false
                                         << QStringLiteral("it did not end in 1 second");
    QTest::newRow("gone since start") << QByteArray("exit 0\n") << true << QStringLiteral("it could not be started");
}

void TstNotifyCommand::failuresAreToldOnce()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, removeFirst);
    QFETCH(QString, told);
    const QString script = writeScript(m_dir.filePath(QStringLiteral("fail.sh")), body);
    NotifyCommand command;
    command.setTimeLimit(1000);
    QString error;
    QVERIFY(command.setCommand(script, &error));
    // Removal has to follow setCommand, which already refuses a path with no executable file. Only
    // then does the failure come up at the start of the run.
    if (removeFirst)
        QVERIFY(QFile::remove(script));
    QSignalSpy ended(&command, &NotifyCommand::runEnded);
    QSignalSpy failed(&command, &NotifyCommand::failed);
    command.run(sampleAlert());
    command.run(sampleAlert());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    // Both runs end and both fail in the same way, yet the failure is reported once.
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().at(0).toString().startsWith(QStringLiteral("Notify command %1 failed: %2").arg(script, told)),
             qPrintable(failed.first().at(0).toString()));
    QCOMPARE(command.runningCount(), 0);
}

void TstNotifyCommand::hangingCommandDoesNotBlock()
{
    const QString script = writeScript(m_dir.filePath(QStringLiteral("hang.sh")), "exec sleep 30\n");
    NotifyCommand command;
    command.setTimeLimit(2000);
    QString error;
    QVERIFY(command.setCommand(script, &error));
    QSignalSpy ended(&command, &NotifyCommand::runEnded);
    int ticks = 0;
    QTimer polling;
    // The lambda writes to a local variable; ticks is declared before the timer, so it outlives
    // it.
    connect(&polling, &QTimer::timeout, [&ticks] { ++ticks; });
    polling.start(20);
    command.run(sampleAlert());
    // The event loop goes on while the command hangs.
    QTRY_VERIFY(ticks >= 20);
    // Twenty ticks of 20 ms take about 400 ms, well inside the 2000 ms limit, so the run must
    // still be going here.
    QCOMPARE(ended.count(), 0);
    QCOMPARE(command.runningCount(), 1);
    // The script would sleep for 30 s; an end within 10 s can only come from the time limit.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
}

void TstNotifyCommand::burstIsBounded()
{
    const QString count = m_dir.filePath(QStringLiteral("count.txt"));
    const QString script = writeScript(m_dir.filePath(QStringLiteral("slow.sh")), "sleep 0.2\necho x >> \"$1\"\n");
    NotifyCommand command;
    QString error;
    QVERIFY(command.setCommand(QStringLiteral("%1 %2").arg(script, count), &error));
    QSignalSpy ended(&command, &NotifyCommand::runEnded);
    QSignalSpy failed(&command, &NotifyCommand::failed);
    // Ten more than can run and wait together, so the last ten calls find no room.
    const int burst = NotifyCommand::MaxRunning + NotifyCommand::MaxWaiting + 10;
    for (int i = 0; i < burst; ++i)
        command.run(sampleAlert());
    // The loop above never returns to the event loop, so no run can have been seen to end yet and
    // the running places are still full. The ten refused calls share one failure message.
    QCOMPARE(command.runningCount(), NotifyCommand::MaxRunning);
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.first().at(0).toString().contains(QStringLiteral("too slow")));
    const int told = NotifyCommand::MaxRunning + NotifyCommand::MaxWaiting;
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), told, 30000);
    QFile file(count);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each run appends one line, so the line count shows that the accepted alerts were run, the
    // waiting ones included, and the refused ones were not.
    QCOMPARE(file.readAll().count('\n'), told);
}

QTEST_GUILESS_MAIN(TstNotifyCommand)
#include "tst_NotifyCommand.moc"
