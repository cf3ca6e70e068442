/*
 * Drives the built program as a child process and judges it by exit code, output and the
 * config.ini it leaves behind. Before a test runs, a new temporary home is made, and the child is
 * pointed at it through its environment. One-shot options go through a helper that feeds standard
 * input and waits for the end; tests of the running program hold their own process and kill it
 * once the awaited effect shows. Stored passwords are then loaded into this process with the
 * program's own classes, to prove that they are accepted.
 */
#include "modbus/UpsSimulator.h"

#include "nut/NutUserSettings.h"
#include "util/AccessUtils.h"
#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real program with its data folder in a temporary directory.
class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees the files of
    // another.
    void init();
    void versionAndHelp();
    void setPasswordStoresDigest();
    void setPasswordRefusals_data();
    void setPasswordRefusals();
    void startUpCreatesFolderAndHashesClearText();
    void passwordsGoToTheDataDirGiven();
    void traceFollowsHowTheProgramStarts_data();
    void traceFollowsHowTheProgramStarts();

private:
    // Has to name the folder the child derives from XDG_DATA_HOME; if the two differ, the tests
    // look at files the program never wrote.
    QString dataFolder() const { return m_home->path() + QStringLiteral("/Quorvel/Vantrel"); }
    QString configPath() const { return dataFolder() + QStringLiteral("/config.ini"); }
    void prepare(QProcess &process) const;
    // Gives the child's exit code, -100 if it did not start within 30 s, or -101 if it did not
    // finish within 120 s. The output pointers may be null, and are left untouched on both
    // time-outs.
    int run(const QStringList &arguments, const QByteArray &input = {}, QByteArray *out = nullptr,
            QByteArray *err = nullptr);

    std::unique_ptr<QTemporaryDir> m_home;
};

void TstCommandLine::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TstCommandLine::prepare(QProcess &process) const
{
    // Builds on the system environment, so the child keeps the variables it needs to load; the
    // offscreen platform lets it run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(VANTREL_EXECUTABLE));
}

int TstCommandLine::run(const QStringList &arguments, const QByteArray &input, QByteArray *out, QByteArray *err)
{
    QProcess process;
    prepare(process);
    process.setArguments(arguments);
    process.start();
    // A password's digest is 120 000 rounds: seconds under a sanitizer on two busy cores.
    if (!process.waitForStarted(30000))
        return -100;
    process.write(input);
    // Sends the end of input after the bytes written. Without it a child reading a password from
    // an empty input would wait on until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return -101;
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitCode();
}

void TstCommandLine::versionAndHelp()
{
    QByteArray out;
    QCOMPARE(run({QStringLiteral("--version")}, {}, &out), 0);
    // Compares the whole output, so a single extra line on standard output fails the test.
    QCOMPARE(out, QByteArray(VANTREL_VERSION "\n"));
    QCOMPARE(run({QStringLiteral("--help")}, {}, &out), 0);
    QVERIFY(out.contains("--set-password"));
    QVERIFY(out.contains("--version"));
}

void TstCommandLine::setPasswordStoresDigest()
{
    QByteArray out;
    QByteArray err;
    QCOMPARE(run({QStringLiteral("--set-password"), QStringLiteral("master")}, "Quorvel2026ab\n", &out, &err), 0);

    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("Quorvel2026ab"));
    QVERIFY(text.contains("pbkdf2-sha256"));
    QVERIFY(!out.contains("Quorvel2026ab") && !err.contains("Quorvel2026ab"));

    // The loaded passwords belong to the whole test process and not to this object, so they are
    // loaded again from the file under test before being checked.
    IniSettings settings(dataFolder(), QStringLiteral("config.ini"));
    AccessUtils::LoadPasswords(settings);
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Master, QStringLiteral("Quorvel2026ab")));
    QVERIFY(AccessUtils::ServicerPassword.isEmpty());
}

void TstCommandLine::setPasswordRefusals_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    // Code 2 is for a level that cannot be given a password, code 1 for a password that is
    // missing. The last two rows differ in that one sends an empty line and the other ends the
    // input at once.
    QTest::newRow("unknown level") << QStringLiteral("root") << QByteArray("secret\n") << 2;
    QTest::newRow("user level") << QStringLiteral("user") << QByteArray("secret\n") << 2;
    QTest::newRow("empty password") << QStringLiteral("servicer") << QByteArray("\n") << 1;
    QTest::newRow("no input") << QStringLiteral("servicer") << QByteArray() << 1;
}

void TstCommandLine::setPasswordRefusals()
{
    QFETCH(QString, level);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QCOMPARE(run({QStringLiteral("--set-password"), level}, input), exitCode);
    const IniSettings settings(dataFolder(), QStringLiteral("config.ini"));
    QVERIFY(settings.allKeys().isEmpty());
}

void TstCommandLine::passwordsGoToTheDataDirGiven()
{
    QTemporaryDir other;
    QByteArray err;
    QCOMPARE(run({QStringLiteral("--data-dir"), other.path(), QStringLiteral("--set-nut-password"),
                  QStringLiteral("upsmon")},
                 "nut secret 1\n", nullptr, &err),
             0);
    // Second write to the same config.ini. Both entries are read back only after it, so the test
    // also shows that storing one password keeps the other.
    QCOMPARE(run({QStringLiteral("--data-dir"), other.path(), QStringLiteral("--set-password"),
                  QStringLiteral("servicer")},
                 "Servicer2026ab\n"),
             0);
    QVERIFY(!err.contains("nut secret"));
    // Only the folder given holds them.
    QVERIFY(!QFile::exists(configPath()));
    IniSettings settings(other.path(), QStringLiteral("config.ini"));
    QStringList warnings;
    const NutUserList users = NutUserSettings::Load(settings, &warnings);
    QVERIFY(warnings.isEmpty());
    QVERIFY(users.contains(QStringLiteral("upsmon")));
    QVERIFY(PasswordDigest::Matches(users.user(QStringLiteral("upsmon")).digest, QStringLiteral("nut secret 1")));
    AccessUtils::LoadPasswords(settings);
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Servicer, QStringLiteral("Servicer2026ab")));

    // A name that could not be a settings key is refused.
    QCOMPARE(run({QStringLiteral("--data-dir"), other.path(), QStringLiteral("--set-nut-password"),
                  QStringLiteral("a/b")},
                 "x\n"),
             2);
}

// Two starts of one QProcess: the first must create the folder, the second must replace a password
// typed into the file by its digest.
void TstCommandLine::startUpCreatesFolderAndHashesClearText()
{
    QVERIFY(!QFile::exists(dataFolder()));
    QProcess process;
    prepare(process);
    process.start();
    QVERIFY(process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataFolder()), 20000);
    // The program does not end by itself here. It has to be gone before the file is written by
    // hand, and a QProcess can only be started again once it has stopped.
    process.kill();
    process.waitForFinished();

    {
        // The block ends the file's life before the second start, which closes it and puts the
        // text on disk.
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Access]\nServicerPassword=byhand1234abcd\n");
    }
    process.start();
    QVERIFY(process.waitForStarted(10000));
    // Opens the file anew at each poll; a moment when it cannot be opened counts as empty text and
    // is simply tried again.
    const auto fileText = [this] {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(fileText().contains("pbkdf2-sha256"), 20000);
    process.kill();
    process.waitForFinished();
    QVERIFY(!fileText().contains("byhand1234abcd"));
    IniSettings settings(dataFolder(), QStringLiteral("config.ini"));
    AccessUtils::LoadPasswords(settings);
    QVERIFY(AccessUtils::PasswordAccept(AccessLevel::Servicer, QStringLiteral("byhand1234abcd")));
}

void TstCommandLine::traceFollowsHowTheProgramStarts_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("traced");
    // Started by hand the program traces, in the tray it does not; an explicit option overrides
    // either default.
    QTest::newRow("by hand") << QStringList() << true;
    QTest::newRow("in the tray") << QStringList{"--tray"} << false;
    QTest::newRow("in the tray, asked for") << QStringList{"--tray", "--trace"} << true;
    QTest::newRow("by hand, not wanted") << QStringList{"--no-trace"} << false;
}

void TstCommandLine::traceFollowsHowTheProgramStarts()
{
    QFETCH(QStringList, options);
    QFETCH(bool, traced);
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1")});
    QVERIFY(simulator.start());
    const QString data = m_home->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QFile config(data + QStringLiteral("/config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Devices]\nDeviceVector=1, Unit\n");
    // Closed before the program starts, so the device entry is on disk when it is read.
    config.close();
    QProcess program;
    prepare(program);
    program.setArguments(options + QStringList{"--connect", "--port", simulator.port(), "--data-dir", data});
    program.start();
    QVERIFY(program.waitForStarted(10000));
    // The unit has been polled a few times: the trace, if any, has been written.
    QTRY_VERIFY_WITH_TIMEOUT(simulator.count("rx 01") >= 3, 20000);
    // What the child wrote to standard error can still be read after it was killed.
    program.kill();
    program.waitForFinished(5000);
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(err.contains("qt.modbus"), traced);
}

// No GUI application is needed in this process: windows exist only in the child.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_CommandLine.moc"
