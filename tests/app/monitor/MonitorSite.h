#pragma once

#include "ReservedPort.h"
#include "UpsSimulator.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What a program run printed, and how it ended (-1: it did not end, or crashed).
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QString &program, const QStringList &arguments, int timeout = 60000);
// upsc's "name: value" lines.
QMap<QString, QString> ParseUpsc(const QString &text);

// The simulator, and a monitoring program (the headless monitor unless told otherwise) polling it and serving
// it to Network UPS Tools clients on a free port, with its data folder in a temporary folder.
class MonitorSite
{
public:
    // The settings file the program starts with, unless another is given: units 1 ("Hall") and 3 ("Lab"), a
    // NUT user "mon" (password "monpw", upsmon secondary) and "admin" ("adminpw", may run load.off and load.on).
    static QByteArray DefaultConfig();

    explicit MonitorSite(const QStringList &simulatorArguments, const QString &units = QStringLiteral("1,3"));
    ~MonitorSite();

    void setConfig(const QByteArray &config) { m_config = config; }
    // Starts the program; once stopped, it may be started again on the same bus and settings file.
    bool start(const QString &program, const QStringList &extra);
    bool start(const QStringList &extra = {QStringLiteral("--interval"), QStringLiteral("1")});
    // Ends the program as systemd would; its exit code.
    int stop();

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString unit(int number) const { return QStringLiteral("ups%1@%2").arg(number).arg(address()); }
    QString errorOutput();
    QString dir() const { return m_dir.path(); }
    QProcess &program() { return m_monitor; }
    UpsSimulator &simulator() { return m_simulator; }
    ProgramRun upsc(const QStringList &arguments) { return RunProgram(QStringLiteral("upsc"), arguments); }
    QMap<QString, QString> variables(int number) { return ParseUpsc(upsc({unit(number)}).out); }
    QString status(int number) { return upsc({unit(number), QStringLiteral("ups.status")}).out.trimmed(); }

private:
    QTemporaryDir m_dir;
    UpsSimulator m_simulator;
    ReservedPort m_reserved; // the NUT server's, for every start of the program
    quint16 m_port;
    QByteArray m_config;
    QProcess m_monitor;
    QByteArray m_err;
};
