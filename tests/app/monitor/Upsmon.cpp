#include "Upsmon.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

QString Upsmon::Program()
{
    // Debian's upsmon in PATH is a wrapper that refuses to run unless nut.conf enables it.
    if (QFileInfo(QStringLiteral("/lib/nut/upsmon")).isExecutable())
        return QStringLiteral("/lib/nut/upsmon");
    return QStandardPaths::findExecutable(QStringLiteral("upsmon"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

Upsmon::Upsmon(const QString &dir, const QString &program, const QStringList &units, const QString &extraConfig)
    : m_dir(dir)
    , m_program(program)
    , m_units(units)
    , m_extra(extraConfig)
{
}

Upsmon::~Upsmon()
{
    if (m_group <= 0)
        return;
    // The whole group, whether or not its first process is still there: an upsmon that forked outlives it,
    // and left behind it spins on its closed output.
    ::kill(-pid_t(m_group), SIGTERM);
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000))
        ::kill(-pid_t(m_group), SIGKILL);
    m_process.waitForFinished(5000);
    QElapsedTimer gone;
    gone.start();
    while (::kill(-pid_t(m_group), 0) == 0 && gone.elapsed() < 5000)
        QThread::msleep(20);
    ::kill(-pid_t(m_group), SIGKILL);
}

bool Upsmon::start()
{
    const passwd *me = getpwuid(geteuid());
    QFile conf(m_dir + QStringLiteral("/upsmon.conf"));
    if (!me || !conf.open(QIODevice::WriteOnly))
        return false;
    QString monitors;
    for (const QString &unit : m_units)
        monitors += QStringLiteral("MONITOR %1 1 mon monpw secondary\n").arg(unit);
    conf.write(QStringLiteral("RUN_AS_USER %1\n"
                              "%2"
                              "MINSUPPLIES %3\n"
                              "SHUTDOWNCMD \"/bin/touch %4\"\n"
                              "POLLFREQ 1\nPOLLFREQALERT 1\nDEADTIME 15\nFINALDELAY 0\nHOSTSYNC 2\n"
                              "POWERDOWNFLAG %5/killpower\n%6")
                   .arg(QString::fromLocal8Bit(me->pw_name), monitors)
                   .arg(m_units.size())
                   .arg(shutdownFlag(), m_dir, m_extra)
                   .toUtf8());
    conf.close();
    conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NUT_CONFPATH"), m_dir);
    environment.insert(QStringLiteral("NUT_STATEPATH"), m_dir);
    environment.insert(QStringLiteral("NUT_ALTPIDPATH"), m_dir);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // One process (-p: no privileged helper, whose orphan could outlive the test and keep upsmon's PID file
    // taken), in a process group of its own so that nothing it starts stays behind. As root its PID file is
    // the system's (/run/nut), where another upsmon (another run of this test) would refuse it: it gets a
    // /run/nut of its own in a mount namespace of its own.
    QStringList command{m_program, QStringLiteral("-D"), QStringLiteral("-D"), QStringLiteral("-p")};
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (geteuid() == 0 && !unshare.isEmpty() && QFileInfo(QStringLiteral("/run/nut")).isDir()) {
        command = QStringList{unshare, QStringLiteral("--mount"), QStringLiteral("--propagation"),
                              QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs vantrel-test /run/nut && exec \"$0\" \"$@\"")}
                  + command;
    }
    m_process.start(QStringLiteral("setsid"), command);
    if (!m_process.waitForStarted())
        return false;
    m_group = m_process.processId();
    return true;
}

bool Upsmon::said(const char *text)
{
    m_log += m_process.readAll();
    return m_log.contains(text);
}
