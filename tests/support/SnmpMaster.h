#pragma once

#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

// net-snmp's own programs for tests of a subagent: snmpd as the AgentX master with its configuration, sockets and
// state in a folder, snmptrapd receiving its notifications, and snmpget/snmpwalk; every one of them reached through
// a Unix socket in the folder.
class SnmpMaster
{
public:
    // Each v2c community reads the SNMP context of the same name with "pw" appended ("ups1pw" reads "ups1").
    SnmpMaster(const QString &folder, const QStringList &contexts);
    ~SnmpMaster();

    // Starts snmpd (again on the same sockets after stop()), and snmptrapd on first start; false with
    // the programs' output in error.
    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_snmpd.state() == QProcess::Running; }

    QString socket() const { return m_folder + QStringLiteral("/agentx.sock"); }
    QString agent() const { return QStringLiteral("unix:") + agentSocket(); }

    // "OID = value" of snmpget -On -OQ -Ot (numeric OIDs, values without their types, time ticks as numbers);
    // empty when the program failed. An empty context is the default one.
    QString get(const QString &context, const QString &oid) const;
    // OID → value of snmpwalk in the same form.
    QMap<QString, QString> walk(const QString &context, const QString &oid) const;
    // OID → "TYPE: value" as snmpwalk prints it with the syntax ("INTEGER: 2", "STRING: \"Hall\"").
    QMap<QString, QString> walkWithTypes(const QString &context, const QString &oid) const;
    // What snmptrapd printed so far: a line per notification with its variable bindings.
    QStringList notifications();

private:
    QStringList tool(const QString &context) const;
    QString agentSocket() const { return m_folder + QStringLiteral("/snmpd.sock"); }
    QString trapSink() const { return QStringLiteral("unix:") + m_folder + QStringLiteral("/snmptrapd.sock"); }

    QString m_folder;
    QStringList m_contexts;
    QProcess m_snmpd;
    QProcess m_snmptrapd;
    QString m_traps;
};
