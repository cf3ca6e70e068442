#pragma once

#include "bus/BusTimingOptions.h"

#include <QCommandLineParser>
#include <QStringList>

class QCoreApplication;

// The program's command-line options. Commands that only print or store something run without a window.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);

    // True for --help, --version, --set-password and --set-nut-password, which need no display, and for a
    // bus timing option out of range, which is told there.
    bool isConsoleCommand() const;
    int runConsoleCommand();
    // The port given with --port, empty without one.
    QString port() const { return m_parser.value(m_portOption); }
    // Whether the connection is to be opened at once, as if "Connect" had been pressed.
    bool connectAtStart() const { return m_parser.isSet(m_connectOption); }
    // Whether the window starts hidden in the tray and closing it keeps the program watching.
    bool startInTray() const { return m_parser.isSet(m_trayOption); }
    // Whether the Modbus trace goes to standard error: on when started by hand, off when started in the tray
    // (from a desktop session's autostart, whose standard error ends in the journal), unless --trace or
    // --no-trace says otherwise.
    bool traceModbus() const;
    // The folder of the settings file and the logs: the one given with --data-dir, or the usual one.
    QString dataLocation() const;
    // The endpoints given with --nut-listen, which start the Network UPS Tools server on them.
    QStringList nutListen() const { return m_parser.values(m_nutListenOption); }
    // The endpoints given with --metrics-listen, which start the metrics server on them.
    QStringList metricsListen() const { return m_parser.values(m_metricsListenOption); }
    // The timing options given override the settings file's values in timing.
    void applyTiming(BusTiming *timing) const;

private:
    int setPassword(const QString &levelName);

    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_setPasswordOption;
    QCommandLineOption m_portOption;
    QCommandLineOption m_connectOption;
    QCommandLineOption m_trayOption;
    QCommandLineOption m_traceOption;
    QCommandLineOption m_noTraceOption;
    QCommandLineOption m_dataDirOption;
    QCommandLineOption m_setNutPasswordOption;
    QCommandLineOption m_nutListenOption;
    QCommandLineOption m_metricsListenOption;
    BusTimingOptions m_timingOptions;
    QString m_timingError;
    bool m_parsed = false;
};
