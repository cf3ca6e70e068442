#include "monitor/MonitorCommandLine.h"

#include "modbus/BusAddress.h"
#include "metrics/MetricsServer.h"
#include "modbus/ModbusTcpServer.h"
#include "nut/NutServer.h"
#include "nut/NutUserList.h"
#include "util/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MonitorCommandLine", text);
}

bool isAddress(int address)
{
    return address >= 1 && address <= 247;
}

} // namespace

MonitorCommandLine::MonitorCommandLine()
{
    m_parser.setApplicationDescription(
        tr("Polls the UPS units listed in the settings file on a Modbus bus without a window (a serial port, or a "
           "gateway on the network): logs their events and measurements, and tells alerts on standard error and to "
           "the notify command."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions({
        {QStringLiteral("port"),
         tr("The bus's port: a serial port (e.g. /dev/ttyUSB0), tcp://HOST:PORT for RTU frames through a TCP "
            "connection (a transparent device server), modbus-tcp://HOST[:PORT] for a Modbus TCP gateway "
            "(default port 502), or modbus-tls://HOST[:PORT] for one with TLS (default port 802; the client "
            "certificate of the settings' ModbusTls group)."),
         QStringLiteral("name")},
        {QStringLiteral("bus"),
         tr("A bus of a service that polls several, instead of --port: its name (letters, digits, \"_\" and \"-\"), "
            "its port as --port takes it and its baud rate, e.g. b1=modbus-tcp://10.0.1.11 or b2=/dev/ttyUSB0,19200. "
            "May be given more than once, and the settings file's group Buses lists them too. Each bus has its "
            "settings and logs in the folder of its name under the data folder; its units are named NAME-ups<address>."),
         QStringLiteral("name=port[,baud]")},
        {QStringLiteral("baud"),
         tr("The bus's baud rate (default 9600); behind a gateway, the rate of the serial line beyond it."),
         QStringLiteral("rate")},
        {QStringLiteral("data-dir"),
         tr("The folder of the settings file and the logs (default: the desktop program's data folder)."),
         QStringLiteral("dir")},
        {QStringLiteral("config"), tr("The settings file (default: config.ini in the data folder)."),
         QStringLiteral("file")},
        {QStringLiteral("add-device"),
         tr("Lists the device at this address (1-247) in the settings file, with an optional name; may be given "
            "more than once. Without --port, the program exits after editing the list."),
         QStringLiteral("address[,name]")},
        {QStringLiteral("identity"),
         tr("Sets a part of a listed device's identity, served to Network UPS Tools clients, in the metrics and over "
            "SNMP: manufacturer, model, serial, location, attached-devices or battery-date (YYYY-MM-DD); an empty "
            "value removes it. May be given more than once. Without --port, the program exits after editing the "
            "list."),
         QStringLiteral("address:part=value")},
        {QStringLiteral("search"), tr("Searches the bus at these addresses and lists every device that answers."),
         QStringLiteral("from-to")},
        {QStringLiteral("interval"), tr("Seconds between polling ticks (1-3600, default 5)."),
         QStringLiteral("seconds")},
        {QStringLiteral("nut-listen"),
         tr("Serves the units to Network UPS Tools clients on this address and port (e.g. 127.0.0.1:3493), "
            "instead of the settings file's NutServer/Listen; may be given more than once."),
         QStringLiteral("address:port")},
        {QStringLiteral("metrics-listen"),
         tr("Serves Prometheus metrics at /metrics on this address and port (e.g. 127.0.0.1:9873), instead of the "
            "settings file's Metrics/Listen; may be given more than once."),
         QStringLiteral("address:port")},
        {QStringLiteral("modbus-listen"),
         tr("Serves the units' registers to Modbus TCP clients (building management, SCADA, the desktop program) on "
            "this address and port (e.g. 127.0.0.1:1502), reads only, answered from the bus's readings, instead of "
            "the settings file's ModbusServer/Listen; on a site, BUS=ADDRESS:PORT for each bus. May be given more "
            "than once."),
         QStringLiteral("[bus=]address:port")},
        {QStringLiteral("snmp-agentx"),
         tr("Serves the units' UPS-MIB as an AgentX subagent of the SNMP agent listening on this socket (e.g. "
            "/var/agentx/master or tcp:localhost:705), instead of the settings file's Snmp/AgentXSocket."),
         QStringLiteral("socket")},
        {QStringLiteral("set-nut-password"),
         tr("Reads a new password for this Network UPS Tools user from standard input, stores its digest in the "
            "settings file and exits."),
         QStringLiteral("user")},
    });
    m_timingOptions.addTo(m_parser);
}

void MonitorCommandLine::applyTiming(BusTiming *timing) const
{
    QString error;
    m_timingOptions.apply(m_parser, timing, &error);
}

MonitorCommandLine::Outcome MonitorCommandLine::fail(const QString &error)
{
    m_error = error;
    return Outcome::Error;
}

MonitorCommandLine::Outcome MonitorCommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::Help;
    if (m_parser.isSet(QStringLiteral("version")))
        return Outcome::Version;
    if (!m_parser.positionalArguments().isEmpty())
        return fail(tr("Unexpected argument \"%1\".").arg(m_parser.positionalArguments().first()));

    m_port = m_parser.value(QStringLiteral("port")).trimmed();
    if (!m_port.isEmpty()) {
        const BusAddress address = BusAddress::Parse(m_port);
        if (!address.isValid())
            return fail(address.errorString());
    }
    {
        BusTiming probe;
        QString error;
        if (!m_timingOptions.apply(m_parser, &probe, &error))
            return fail(error);
    }
    if (m_parser.isSet(QStringLiteral("baud"))) {
        bool number = false;
        m_baudRate = m_parser.value(QStringLiteral("baud")).toInt(&number);
        if (!number || m_baudRate < 50 || m_baudRate > 4000000)
            return fail(tr("Baud rate \"%1\" is not a rate a serial port has.").arg(m_parser.value(QStringLiteral("baud"))));
    }
    if (m_parser.isSet(QStringLiteral("interval"))) {
        bool number = false;
        m_interval = m_parser.value(QStringLiteral("interval")).toInt(&number);
        if (!number || m_interval < 1 || m_interval > 3600)
            return fail(tr("Interval \"%1\" is not a number of seconds from 1 to 3600.")
                            .arg(m_parser.value(QStringLiteral("interval"))));
    }
    m_dataDir = m_parser.isSet(QStringLiteral("data-dir")) ? m_parser.value(QStringLiteral("data-dir"))
                                                            : AppInfo::AppDataLocation();
    m_dataDir = QDir(m_dataDir).absolutePath();
    m_configFile = m_parser.isSet(QStringLiteral("config"))
                       ? QFileInfo(m_parser.value(QStringLiteral("config"))).absoluteFilePath()
                       : m_dataDir + QStringLiteral("/config.ini");
    const QFileInfo config(m_configFile);
    if (config.exists() && (!config.isFile() || !config.isReadable()))
        return fail(tr("The settings file %1 cannot be read.").arg(m_configFile));

    for (const QString &value : m_parser.values(QStringLiteral("add-device"))) {
        const int comma = value.indexOf(QLatin1Char(','));
        bool number = false;
        const int address = value.left(comma < 0 ? value.size() : comma).trimmed().toInt(&number);
        if (!number || !isAddress(address))
            return fail(tr("Device \"%1\": the address must be a number from 1 to 247.").arg(value));
        const QString name = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
        m_added.append({address, name});
    }
    for (const QString &value : m_parser.values(QStringLiteral("identity"))) {
        static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,3})\\s*:\\s*([a-z-]+)\\s*=(.*)$"));
        const QRegularExpressionMatch match = form.match(value);
        const int address = match.captured(1).toInt();
        DeviceIdentity::Field field = DeviceIdentity::Field::Manufacturer;
        if (!match.hasMatch() || !isAddress(address))
            return fail(tr("Identity \"%1\": write it as ADDRESS:PART=VALUE, the address from 1 to 247.").arg(value));
        if (!DeviceIdentity::FieldOfOption(match.captured(2), &field))
            return fail(tr("Identity \"%1\": the part is one of manufacturer, model, serial, location and "
                           "battery-date.")
                            .arg(value));
        const QString problem = DeviceIdentity::Check(field, match.captured(3));
        if (!problem.isEmpty())
            return fail(tr("Identity \"%1\": %2").arg(value, problem));
        m_identities.append({address, {field, match.captured(3).trimmed()}});
    }
    if (m_parser.isSet(QStringLiteral("search"))) {
        static const QRegularExpression range(QStringLiteral("^\\s*(\\d{1,3})\\s*-\\s*(\\d{1,3})\\s*$"));
        const QRegularExpressionMatch match = range.match(m_parser.value(QStringLiteral("search")));
        const int from = match.captured(1).toInt();
        const int to = match.captured(2).toInt();
        if (!match.hasMatch() || !isAddress(from) || !isAddress(to) || from > to)
            return fail(tr("Search range \"%1\" is not FROM-TO with addresses from 1 to 247.")
                            .arg(m_parser.value(QStringLiteral("search"))));
        m_searchFrom = from;
        m_searchTo = to;
    }
    for (const QString &value : m_parser.values(QStringLiteral("nut-listen"))) {
        NutServer::Endpoint endpoint;
        QString error;
        if (!NutServer::ParseEndpoint(value, &endpoint, &error))
            return fail(tr("--nut-listen: %1").arg(error));
        m_nutListen << value;
    }
    for (const QString &value : m_parser.values(QStringLiteral("metrics-listen"))) {
        NetEndpoint endpoint;
        QString error;
        if (!MetricsServer::ParseEndpoint(value, &endpoint, &error))
            return fail(tr("--metrics-listen: %1").arg(error));
        m_metricsListen << value;
    }
    for (const QString &value : m_parser.values(QStringLiteral("modbus-listen"))) {
        const int equals = value.indexOf(QLatin1Char('='));
        const QString bus = equals < 0 ? QString() : value.left(equals).trimmed();
        const QString text = value.mid(equals + 1).trimmed();
        NetEndpoint endpoint;
        QString error;
        if (equals >= 0 && !SiteBuses::IsName(bus))
            return fail(tr("--modbus-listen: \"%1\" is not a bus name.").arg(bus));
        if (!ModbusTcpServer::ParseEndpoint(text, &endpoint, &error))
            return fail(tr("--modbus-listen: %1").arg(error));
        m_modbusListen[bus] << text;
    }
    m_snmpAgentX = m_parser.value(QStringLiteral("snmp-agentx")).trimmed();
    if (m_parser.isSet(QStringLiteral("snmp-agentx")) && m_snmpAgentX.isEmpty())
        return fail(tr("--snmp-agentx: name the master agent's socket"));
    if (m_parser.isSet(QStringLiteral("set-nut-password"))) {
        m_nutPasswordUser = m_parser.value(QStringLiteral("set-nut-password"));
        if (!NutUserList::IsValidName(m_nutPasswordUser))
            return fail(tr("\"%1\" is not a user name: use letters, digits, dots, dashes and underscores.")
                            .arg(m_nutPasswordUser));
        return Outcome::SetNutPassword;
    }
    QVector<SiteBuses::Bus> given;
    for (const QString &value : m_parser.values(QStringLiteral("bus"))) {
        SiteBuses::Bus bus;
        QString error;
        if (!SiteBuses::Parse(value, &bus, &error))
            return fail(error);
        if (std::any_of(given.begin(), given.end(), [&bus](const SiteBuses::Bus &b) { return b.name == bus.name; }))
            return fail(tr("Bus %1 is given twice.").arg(bus.name));
        given << bus;
    }
    const bool siteFile = SiteBuses::IsSiteFile(m_configFile);
    if (!given.isEmpty() || siteFile) {
        if (!m_port.isEmpty()) {
            return fail(given.isEmpty() ? tr("The settings file %1 lists buses: --port is for a service of one bus.")
                                              .arg(m_configFile)
                                        : tr("Give either --port or --bus."));
        }
        if (!m_added.isEmpty() || !m_identities.isEmpty() || hasSearch())
            return fail(tr("The devices of a bus are listed in its own folder: use --data-dir %1/NAME with "
                           "--add-device, --identity or --search.")
                            .arg(m_dataDir));
        QStringList errors;
        m_buses = SiteBuses::Load(m_configFile, given, &errors);
        if (!errors.isEmpty())
            return fail(errors.join(QLatin1Char(' ')));
        // Unit identifiers are addresses on one bus: each bus has a server of its own.
        for (auto listen = m_modbusListen.cbegin(); listen != m_modbusListen.cend(); ++listen) {
            if (listen.key().isEmpty())
                return fail(tr("--modbus-listen: name the bus, as BUS=ADDRESS:PORT."));
            if (std::none_of(m_buses.begin(), m_buses.end(),
                             [&listen](const SiteBuses::Bus &bus) { return bus.name == listen.key(); }))
                return fail(tr("--modbus-listen: there is no bus %1.").arg(listen.key()));
        }
        return Outcome::Run;
    }
    if (m_modbusListen.size() > 1 || (!m_modbusListen.isEmpty() && !m_modbusListen.contains(QString())))
        return fail(tr("--modbus-listen: a service of one bus takes ADDRESS:PORT, without a bus name."));
    if (m_port.isEmpty()) {
        if ((!m_added.isEmpty() || !m_identities.isEmpty()) && !hasSearch())
            return Outcome::EditOnly;
        return fail(tr("No port given: use --port NAME or --bus NAME=PORT."));
    }
    return Outcome::Run;
}
