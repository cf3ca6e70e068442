#include "SnmpMaster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(3000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The agents live in /usr/sbin, which a user's PATH may lack.
QString program(const char *name)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    return found.isEmpty() ? QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin")})
                           : found;
}

bool writeFile(const QString &name, const QByteArray &text)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

SnmpMaster::SnmpMaster(const QString &folder, const QStringList &contexts)
    : m_folder(folder)
    , m_contexts(contexts)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // snmpd keeps its persistent state here instead of /var/lib/snmp; its own snmpd.conf there would replace ours.
    const QString state = folder + QStringLiteral("/snmp-state");
    QDir().mkpath(state);
    environment.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), state);
    m_snmpd.setProcessEnvironment(environment);
    m_snmpd.setProcessChannelMode(QProcess::MergedChannels);
    m_snmptrapd.setProcessEnvironment(environment);
    m_snmptrapd.setProcessChannelMode(QProcess::MergedChannels);
}

SnmpMaster::~SnmpMaster()
{
    stop();
    if (m_snmptrapd.state() != QProcess::NotRunning) {
        m_snmptrapd.terminate();
        if (!m_snmptrapd.waitForFinished(5000))
            m_snmptrapd.kill();
        m_snmptrapd.waitForFinished(3000);
    }
}

bool SnmpMaster::start(QString *error)
{
    // Managers and notifications reach the agents through sockets in the folder, not ports that another test
    // could hold; the communities are those of the agent's socket (com2secunix).
    QByteArray config = QStringLiteral("agentaddress %1\n"
                                       "master agentx\n"
                                       "agentXSocket %2\n"
                                       "agentXPerms 0660 0770\n"
                                       "com2secunix c_public %3 public\n"
                                       "group g_public v2c c_public\n"
                                       "view all included .1\n"
                                       "access g_public \"\" any noauth exact all none none\n"
                                       "trap2sink %4 public\n")
                            .arg(agent(), socket(), agentSocket(), trapSink())
                            .toUtf8();
    for (const QString &context : m_contexts) {
        config += QStringLiteral("com2secunix -Cn %1 c_%1 %2 %1pw\n"
                                 "group g_%1 v2c c_%1\n"
                                 "access g_%1 %1 any noauth exact all none none\n")
                      .arg(context, agentSocket())
                      .toUtf8();
    }
    if (!writeFile(m_folder + QStringLiteral("/snmpd.conf"), config)
        || !writeFile(m_folder + QStringLiteral("/snmptrapd.conf"), "disableAuthorization yes\n")) {
        *error = QStringLiteral("cannot write the configuration");
        return false;
    }
    if (m_snmptrapd.state() == QProcess::NotRunning) {
        m_snmptrapd.start(program("snmptrapd"),
                          {QStringLiteral("-f"), QStringLiteral("-Lo"), QStringLiteral("-C"), QStringLiteral("-c"),
                           m_folder + QStringLiteral("/snmptrapd.conf"), QStringLiteral("-M"), QStringLiteral("/dev/null"),
                           QStringLiteral("-On"), QStringLiteral("-Ot"), QStringLiteral("-F"),
                           QStringLiteral("TRAP %v\\n"), trapSink()});
        if (!m_snmptrapd.waitForStarted(10000)) {
            *error = QStringLiteral("snmptrapd did not start");
            return false;
        }
        // snmpd connects to the notification socket once, as it starts: snmptrapd must be listening by then,
        // which it says with its version.
        QElapsedTimer waited;
        waited.start();
        while (!m_traps.contains(QLatin1String("NET-SNMP version")) && waited.elapsed() < 30000
               && m_snmptrapd.state() == QProcess::Running) {
            m_snmptrapd.waitForReadyRead(100);
            m_traps += QString::fromUtf8(m_snmptrapd.readAll());
        }
        if (!m_traps.contains(QLatin1String("NET-SNMP version"))) {
            *error = QStringLiteral("snmptrapd does not listen: ") + m_traps;
            return false;
        }
    }
    m_snmpd.start(program("snmpd"),
                  {QStringLiteral("-f"), QStringLiteral("-Lo"), QStringLiteral("-C"), QStringLiteral("-c"),
                   m_folder + QStringLiteral("/snmpd.conf"), QStringLiteral("-p"), m_folder + QStringLiteral("/snmpd.pid"),
                   QStringLiteral("-M"), QStringLiteral("/dev/null")});
    if (!m_snmpd.waitForStarted(10000)) {
        *error = QStringLiteral("snmpd did not start");
        return false;
    }
    // Ready once it answers on its port. Asked with a short time-out, so that a request sent before it listened
    // (and lost, as UDP is) does not hold up the next one; 30 s in all for a busy machine.
    QStringList probe = tool(QStringLiteral("public"));
    probe[probe.indexOf(QStringLiteral("-t")) + 1] = QStringLiteral("0.2");
    probe[probe.indexOf(QStringLiteral("-r")) + 1] = QStringLiteral("0");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        if (!run(QStringLiteral("snmpget"), probe + QStringList{QStringLiteral(".1.3.6.1.2.1.1.3.0")}).isEmpty())
            return true;
        if (m_snmpd.state() != QProcess::Running)
            break;
        m_snmpd.waitForFinished(50);
    }
    *error = QStringLiteral("snmpd does not answer: ") + QString::fromUtf8(m_snmpd.readAll());
    return false;
}

void SnmpMaster::stop()
{
    if (m_snmpd.state() == QProcess::NotRunning)
        return;
    m_snmpd.terminate();
    if (!m_snmpd.waitForFinished(10000))
        m_snmpd.kill();
    m_snmpd.waitForFinished(3000);
}

QStringList SnmpMaster::tool(const QString &community) const
{
    return {QStringLiteral("-v2c"), QStringLiteral("-c"), community,  QStringLiteral("-M"), QStringLiteral("/dev/null"),
            QStringLiteral("-On"),  QStringLiteral("-OQ"), QStringLiteral("-Ot"), QStringLiteral("-t"),
            QStringLiteral("2"),    QStringLiteral("-r"), QStringLiteral("1"), agent()};
}

QString SnmpMaster::get(const QString &context, const QString &oid) const
{
    const QString community = context.isEmpty() ? QStringLiteral("public") : context + QStringLiteral("pw");
    return run(QStringLiteral("snmpget"), tool(community) + QStringList{oid}).trimmed();
}

QMap<QString, QString> SnmpMaster::walk(const QString &context, const QString &oid) const
{
    QMap<QString, QString> values;
    const QString text = run(QStringLiteral("snmpwalk"), tool(context + QStringLiteral("pw")) + QStringList{oid});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1String(" = "));
        // The end of the view is printed with the last OID walked.
        if (equals > 0 && !line.mid(equals + 3).startsWith(QLatin1String("No more variables")))
            values.insert(line.left(equals), line.mid(equals + 3));
    }
    return values;
}

QMap<QString, QString> SnmpMaster::walkWithTypes(const QString &context, const QString &oid) const
{
    QStringList arguments = tool(context + QStringLiteral("pw"));
    arguments.removeAll(QStringLiteral("-OQ"));
    arguments.removeAll(QStringLiteral("-Ot"));
    QMap<QString, QString> values;
    const QString text = run(QStringLiteral("snmpwalk"), arguments + QStringList{oid});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1String(" = "));
        if (equals > 0 && !line.mid(equals + 3).startsWith(QLatin1String("No more variables")))
            values.insert(line.left(equals), line.mid(equals + 3));
    }
    return values;
}

QStringList SnmpMaster::notifications()
{
    m_traps += QString::fromUtf8(m_snmptrapd.readAll());
    QStringList lines;
    for (const QString &line : m_traps.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("TRAP")))
            lines << line;
    }
    return lines;
}
