#include "MonitorSite.h"

#include "util/PasswordDigest.h"

#include <QFile>

ProgramRun RunProgram(const QString &program, const QStringList &arguments, int timeout)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished(3000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QMap<QString, QString> ParseUpsc(const QString &text)
{
    QMap<QString, QString> values;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1String(": "));
        if (colon > 0)
            values.insert(line.left(colon), line.mid(colon + 2));
    }
    return values;
}

QByteArray MonitorSite::DefaultConfig()
{
    // Digests cheaper than the program makes, so that logins are quick even under the sanitizers.
    return "[Devices]\n"
           "DeviceVector=1, Hall, 3, Lab\n"
           "[NutServer]\n"
           "Users\\mon\\Password=\"" + PasswordDigest::Create(QStringLiteral("monpw"), 4000).toLatin1() + "\"\n"
           "Users\\mon\\Upsmon=secondary\n"
           "Users\\admin\\Password=\"" + PasswordDigest::Create(QStringLiteral("adminpw"), 4000).toLatin1() + "\"\n"
           "Users\\admin\\InstantCommands=load.off, load.on\n";
}

MonitorSite::MonitorSite(const QStringList &simulatorArguments, const QString &units)
    : m_simulator(QStringList{QStringLiteral("--units"), units} + simulatorArguments)
    , m_port(m_reserved.port())
    , m_config(DefaultConfig())
{
}

MonitorSite::~MonitorSite()
{
    stop();
}

int MonitorSite::stop()
{
    if (m_monitor.state() == QProcess::NotRunning)
        return m_monitor.exitCode();
    m_monitor.terminate();
    if (!m_monitor.waitForFinished(10000))
        m_monitor.kill();
    m_monitor.waitForFinished(3000);
    return m_monitor.exitStatus() == QProcess::NormalExit ? m_monitor.exitCode() : -1;
}

bool MonitorSite::start(const QStringList &extra)
{
    return start(QStringLiteral(VANTREL_MONITOR), extra);
}

bool MonitorSite::start(const QString &program, const QStringList &extra)
{
    // Started again, the program finds the bus and the settings file as it left them.
    if (!m_dir.isValid() || (m_simulator.port().isEmpty() && !m_simulator.start()))
        return false;
    QFile config(m_dir.filePath(QStringLiteral("config.ini")));
    if (!config.exists()
        && (!config.open(QIODevice::WriteOnly) || config.write(m_config) != m_config.size()))
        return false;
    config.close();
    const QStringList arguments{QStringLiteral("--port"), m_simulator.port(), QStringLiteral("--data-dir"),
                                m_dir.path(), QStringLiteral("--nut-listen"), address()};
    m_monitor.setProgram(program);
    m_monitor.setArguments(arguments + extra);
    m_monitor.start();
    return m_monitor.waitForStarted(10000);
}

QString MonitorSite::errorOutput()
{
    m_err += m_monitor.readAllStandardError();
    return QString::fromUtf8(m_err);
}
