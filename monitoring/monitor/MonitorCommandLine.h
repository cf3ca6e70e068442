#pragma once

#include "bus/BusTimingOptions.h"
#include "devices/DeviceIdentity.h"
#include "monitor/SiteBuses.h"

#include <QCommandLineParser>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// The headless monitor's options. parse() checks them all; an error is one line for the operator.
class MonitorCommandLine
{
public:
    enum class Outcome { Run, EditOnly, SetNutPassword, Help, Version, Error };

    MonitorCommandLine();

    Outcome parse(const QStringList &arguments);
    QString errorText() const { return m_error; }
    QString helpText() const { return m_parser.helpText(); }

    QString port() const { return m_port; }
    // The buses of a service of several (--bus, and the settings file's "Buses"); empty for one of a single bus.
    QVector<SiteBuses::Bus> buses() const { return m_buses; }
    bool isSite() const { return !m_buses.isEmpty(); }
    int baudRate() const { return m_baudRate; }
    QString dataDir() const { return m_dataDir; }
    QString configFile() const { return m_configFile; }
    int intervalSeconds() const { return m_interval; }
    QVector<QPair<int, QString>> addedDevices() const { return m_added; }
    // Parts of devices' identities given with --identity, in order: the address, the part and its value.
    using IdentityPart = QPair<int, QPair<DeviceIdentity::Field, QString>>;
    QVector<IdentityPart> identities() const { return m_identities; }
    bool hasSearch() const { return m_searchFrom > 0; }
    int searchFrom() const { return m_searchFrom; }
    int searchTo() const { return m_searchTo; }
    QStringList nutListen() const { return m_nutListen; }
    QStringList metricsListen() const { return m_metricsListen; }
    // The Modbus TCP server's endpoints given for a bus (its name; empty for the one bus of a service of one).
    QStringList modbusListen(const QString &bus) const { return m_modbusListen.value(bus); }
    QString snmpAgentX() const { return m_snmpAgentX; }
    QString nutPasswordUser() const { return m_nutPasswordUser; }
    // The timing options given override the settings file's values in timing.
    void applyTiming(BusTiming *timing) const;

private:
    Outcome fail(const QString &error);

    QCommandLineParser m_parser;
    BusTimingOptions m_timingOptions;
    QString m_error;
    QString m_port;
    QVector<SiteBuses::Bus> m_buses;
    int m_baudRate = 9600;
    QString m_dataDir;
    QString m_configFile;
    int m_interval = 5;
    QVector<QPair<int, QString>> m_added;
    QVector<IdentityPart> m_identities;
    int m_searchFrom = 0;
    int m_searchTo = 0;
    QStringList m_nutListen;
    QStringList m_metricsListen;
    QHash<QString, QStringList> m_modbusListen;
    QString m_snmpAgentX;
    QString m_nutPasswordUser;
};
