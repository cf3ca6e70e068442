#pragma once

#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

// net-snmp's own programs for tests of a subagent: snmpd as the AgentX master on the loopback with its
// configuration, socket and state in a folder, snmptrapd receiving its notifications, and snmpget/snmpwalk.
class SnmpMaster
{
public:
    // Each v2c community reads the SNMP context of the same name with "pw" appended ("ups1pw" reads "ups1").
    SnmpMaster(const QString &folder, const QStringList &contexts);
    ~SnmpMaster();

    // Starts snmpd (again on the same port and socket after stop()), and snmptrapd on first start; false with
    // the programs' output in error.
    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_snmpd.state() == QProcess::Running; }

    QString socket() const { return m_folder + QStringLiteral("/agentx.sock"); }
    QString agent() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // "OID = value" of snmpget -On -OQ -Ot (numeric OIDs, values without their types, time ticks as numbers);
    // empty when the program failed. An empty context is the default one.
    QString get(const QString &context, const QString &oid) const;
    // OID → value of snmpwalk in the same form.
    QMap<QString, QString> walk(const QString &context, const QString &oid) const;
    // What snmptrapd printed so far: a line per notification with its variable bindings.
    QStringList notifications();

private:
    QStringList tool(const QString &context) const;

    QString m_folder;
    QStringList m_contexts;
    quint16 m_port = 0;
    quint16 m_trapPort = 0;
    QProcess m_snmpd;
    QProcess m_snmptrapd;
    QString m_traps;
};
