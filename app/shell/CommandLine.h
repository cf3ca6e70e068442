#pragma once

#include <QCommandLineParser>
#include <QStringList>

class QCoreApplication;

// The program's command-line options. Commands that only print or store something run without a window.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);

    // True for --help, --version and --set-password, which need no display.
    bool isConsoleCommand() const;
    int runConsoleCommand();

private:
    int setPassword(const QString &levelName);

    QCommandLineParser m_parser;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QCommandLineOption m_setPasswordOption;
    bool m_parsed = false;
};
