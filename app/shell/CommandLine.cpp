#include "shell/CommandLine.h"

#include "startup/PasswordPrompt.h"
#include "util/AccessUtils.h"
#include "util/AppInfo.h"
#include "util/IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

CommandLine::CommandLine(const QStringList &arguments)
    : m_helpOption({QStringLiteral("h"), QStringLiteral("help")},
                   QCoreApplication::translate("CommandLine", "Shows this help and exits."))
    , m_versionOption({QStringLiteral("v"), QStringLiteral("version")},
                      QCoreApplication::translate("CommandLine", "Prints the version and exits."))
    , m_setPasswordOption(QStringLiteral("set-password"),
                          QCoreApplication::translate(
                              "CommandLine",
                              "Reads a new password for the access level (master or servicer) from standard "
                              "input, stores its digest in the settings file and exits."),
                          QStringLiteral("level"))
    , m_portOption(QStringLiteral("port"),
                   QCoreApplication::translate("CommandLine",
                                               "Puts the port into the port box and selects it: a serial port, tcp://HOST:PORT, "
                          "modbus-tcp://HOST[:PORT] or modbus-tls://HOST[:PORT] (with the client certificate of "
                          "the settings' ModbusTls group)."),
                   QStringLiteral("name"))
    , m_connectOption(QStringLiteral("connect"),
                      QCoreApplication::translate("CommandLine", "Connects at start, as the Connect button does."))
    , m_trayOption(QStringLiteral("tray"),
                   QCoreApplication::translate("CommandLine",
                                               "Starts in the tray without showing the window, and keeps monitoring "
                                               "when the window is closed."))
    , m_traceOption(QStringLiteral("trace"),
                    QCoreApplication::translate("CommandLine",
                                                "Writes the Modbus trace to standard error (the default, except with "
                                                "--tray)."))
    , m_noTraceOption(QStringLiteral("no-trace"),
                      QCoreApplication::translate("CommandLine",
                                                  "Writes no Modbus trace (the default with --tray)."))
    , m_dataDirOption(QStringLiteral("data-dir"),
                      QCoreApplication::translate("CommandLine",
                                                  "The folder of the settings file and the logs, e.g. one written by "
                                                  "vantrel-monitor."),
                      QStringLiteral("dir"))
    , m_setNutPasswordOption(QStringLiteral("set-nut-password"),
                             QCoreApplication::translate(
                                 "CommandLine",
                                 "Reads a new password for this Network UPS Tools user from standard input, stores "
                                 "its digest in the settings file and exits."),
                             QStringLiteral("user"))
    , m_nutListenOption(QStringLiteral("nut-listen"),
                        QCoreApplication::translate("CommandLine",
                                                    "Serves the units to Network UPS Tools clients on this address "
                                                    "and port (e.g. 127.0.0.1:3493); may be given more than once."),
                        QStringLiteral("address:port"))
    , m_metricsListenOption(QStringLiteral("metrics-listen"),
                            QCoreApplication::translate("CommandLine",
                                                        "Serves Prometheus metrics at /metrics on this address and "
                                                        "port (e.g. 127.0.0.1:9873); may be given more than once."),
                            QStringLiteral("address:port"))
{
    m_parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Watches and configures UPS units on a Modbus RTU serial bus."));
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
    m_parser.addOption(m_setPasswordOption);
    m_parser.addOption(m_portOption);
    m_parser.addOption(m_connectOption);
    m_parser.addOption(m_trayOption);
    m_parser.addOption(m_traceOption);
    m_parser.addOption(m_noTraceOption);
    m_parser.addOption(m_dataDirOption);
    m_parser.addOption(m_setNutPasswordOption);
    m_parser.addOption(m_nutListenOption);
    m_parser.addOption(m_metricsListenOption);
    m_timingOptions.addTo(m_parser);
    // Qt's own options (-platform, -style, ...) are unknown here; they do not stop the window from starting.
    m_parsed = m_parser.parse(arguments);
    BusTiming probe;
    m_timingOptions.apply(m_parser, &probe, &m_timingError);
}

bool CommandLine::isConsoleCommand() const
{
    return m_parser.isSet(m_helpOption) || m_parser.isSet(m_versionOption) || m_parser.isSet(m_setPasswordOption)
           || m_parser.isSet(m_setNutPasswordOption) || !m_timingError.isEmpty();
}

void CommandLine::applyTiming(BusTiming *timing) const
{
    QString error;
    m_timingOptions.apply(m_parser, timing, &error);
}

int CommandLine::runConsoleCommand()
{
    QTextStream out(stdout);
    if (m_parser.isSet(m_helpOption)) {
        out << m_parser.helpText();
        return 0;
    }
    if (m_parser.isSet(m_versionOption)) {
        out << AppInfo::Version() << '\n';
        return 0;
    }
    if (!m_parsed) {
        QTextStream(stderr) << m_parser.errorText() << '\n';
        return 2;
    }
    if (!m_timingError.isEmpty()) {
        QTextStream(stderr) << m_timingError << '\n';
        return 2;
    }
    if (m_parser.isSet(m_setNutPasswordOption)) {
        QDir().mkpath(dataLocation());
        return PasswordPrompt::StoreNutPassword(dataLocation() + QStringLiteral("/config.ini"),
                                                m_parser.value(m_setNutPasswordOption));
    }
    return setPassword(m_parser.value(m_setPasswordOption));
}

bool CommandLine::traceModbus() const
{
    if (m_parser.isSet(m_noTraceOption))
        return false;
    return m_parser.isSet(m_traceOption) || !startInTray();
}

QString CommandLine::dataLocation() const
{
    return m_parser.isSet(m_dataDirOption) ? QDir(m_parser.value(m_dataDirOption)).absolutePath()
                                           : AppInfo::AppDataLocation();
}

int CommandLine::setPassword(const QString &levelName)
{
    QTextStream err(stderr);
    AccessLevel level;
    if (levelName == QLatin1String("master")) {
        level = AccessLevel::Master;
    } else if (levelName == QLatin1String("servicer")) {
        level = AccessLevel::Servicer;
    } else {
        err << QCoreApplication::translate("CommandLine", "Unknown access level \"%1\": use master or servicer.")
                   .arg(levelName)
            << '\n';
        return 2;
    }

    const QString levelText = AccessUtils::ToString(level);
    QString error;
    const QString password = PasswordPrompt::ReadNew(
        QCoreApplication::translate("CommandLine", "New %1 password: ").arg(levelText), &error);
    if (password.isEmpty()) {
        err << error << '\n';
        return 1;
    }

    QDir().mkpath(dataLocation());
    IniSettings settings(dataLocation(), QStringLiteral("config.ini"));
    if (!AccessUtils::StorePassword(settings, level, password)) {
        err << QCoreApplication::translate("CommandLine", "The password could not be stored in %1.")
                   .arg(settings.fileName())
            << '\n';
        return 1;
    }
    err << QCoreApplication::translate("CommandLine", "The %1 password was stored.").arg(levelText) << '\n';
    return 0;
}
