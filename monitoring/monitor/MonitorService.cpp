#include "monitor/MonitorService.h"

#include "bus/BusSession.h"
#include "devices/AlertPolicy.h"
#include "devices/BusSearch.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/NotifyCommand.h"
#include "metrics/MetricsServer.h"
#include "modbus/ModbusTcpServer.h"
#include "devices/SettingsRefresh.h"
#include "modbus/ModbusTlsFront.h"
#include "snmp/SnmpSubagent.h"
#include "nut/NutServer.h"
#include "monitor/MonitorCommandLine.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "startup/CoreObjects.h"
#include "messages/MessageHandler.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {
// syslog priorities
constexpr int Critical = 2;
constexpr int Error = 3;
constexpr int Warning = 4;
constexpr int Notice = 5;
constexpr int Info = 6;
} // namespace

MonitorService::MonitorService(CoreObjects *objects, const MonitorCommandLine &options, QObject *parent)
    : MonitorService(objects, {}, options, parent)
{
}

MonitorService::MonitorService(CoreObjects *objects, const QVector<CoreObjects *> &buses,
                               const MonitorCommandLine &options, QObject *parent)
    : QObject(parent)
    , m_objects(objects)
    , m_options(options)
    , m_err(stderr)
    , m_journal(!qEnvironmentVariableIsEmpty("JOURNAL_STREAM"))
{
    if (buses.isEmpty()) {
        m_buses.append({objects, QString(), options.port(), options.baudRate()});
    } else {
        const QVector<SiteBuses::Bus> listed = options.buses();
        for (int i = 0; i < buses.size() && i < listed.size(); ++i)
            m_buses.append({buses[i], listed[i].name, listed[i].port, listed[i].baudRate});
        // The site's own messages: its servers and its settings.
        connect(objects->messageHandler, &MessageHandler::messageAdded, this,
                [this](const QString &text, bool isError) { tell(isError ? Error : Info, text); });
    }
    for (int i = 0; i < m_buses.size(); ++i)
        follow(i);
}

void MonitorService::follow(int index)
{
    CoreObjects *objects = m_buses[index].objects;
    // Nothing to show the records in: the files alone get them.
    objects->coreManager->setRecordsKept(false);
    // The service tells the units' configuration (UPS-MIB): it reads their settings now and then. The desktop
    // program does not, so that no read lands in an edit the operator is making.
    auto *refresh = new SettingsRefresh(objects->hub, objects->deviceModel, objects->unitStatuses, this);
    refresh->followCommands(objects->commandRunner);
    connect(objects->alertPolicy, &AlertPolicy::alertRaised, this, &MonitorService::tellAlert);
    if (objects != m_objects) {
        // The site's notify command hears every bus's alerts.
        connect(objects->alertPolicy, &AlertPolicy::alertRaised, m_objects->notifyCommand, &NotifyCommand::run);
    }
    connect(objects->messageHandler, &MessageHandler::messageAdded, this,
            [this, index](const QString &text, bool isError) { tellOf(index, isError ? Error : Info, text); });
    BusSession *bus = objects->busSession;
    bus->setPollingInterval(m_options.intervalSeconds() * 1000);
    connect(bus, &BusSession::opened, this, [this, index] { onOpened(index); });
    connect(bus, &BusSession::openFailed, this, [this, index](int, const QString &message) {
        if (m_buses[index].name.isEmpty()) {
            tell(Error, message);
            emit finished(1);
            return;
        }
        // One gateway down must not stop the site: told once, tried again until it opens.
        if (!m_buses[index].openFailureTold) {
            tellOf(index, Error, tr("%1; trying again every %2 s").arg(message).arg(ReopenInterval));
            m_buses[index].openFailureTold = true;
        }
        QTimer::singleShot(ReopenInterval * 1000, this, [this, index] { open(index); });
    });
    const QString port = m_buses[index].port;
    connect(bus, &BusSession::lost, this, [this, index, port] {
        tellOf(index, Warning, tr("Connection to %1 lost; trying to reconnect").arg(port));
    });
    connect(bus, &BusSession::restored, this,
            [this, index, port] { tellOf(index, Notice, tr("Connection to %1 restored").arg(port)); });
    connect(bus, &BusSession::unitsFellSilent, this, [this, index, port] {
        tellOf(index, Warning, tr("Connected to %1, but no device answers").arg(port));
    });
    connect(bus, &BusSession::unitsAnswered, this,
            [this, index, port] { tellOf(index, Notice, tr("Devices on %1 answer again").arg(port)); });
}

MonitorService::~MonitorService() = default;

bool MonitorService::addDevices()
{
    DeviceModel *devices = m_objects->deviceModel;
    for (const auto &added : m_options.addedDevices()) {
        const QString name = added.second.isEmpty() ? tr("Device %1").arg(added.first) : added.second;
        devices->addDevice(added.first, name);
        tell(Info, tr("Device %1 listed as \"%2\"").arg(added.first).arg(name));
    }
    for (const auto &part : m_options.identities()) {
        const Device *device = devices->deviceByAddress(part.first);
        if (!device) {
            tell(Error, tr("Device %1 is not listed: list it with --add-device before giving its identity")
                            .arg(part.first));
            return false;
        }
        DeviceIdentity identity = device->identity();
        identity.setValue(part.second.first, part.second.second);
        devices->setIdentity(part.first, identity);
        const QString value = identity.value(part.second.first);
        tell(Info, value.isEmpty() ? tr("Device %1: %2 removed").arg(part.first).arg(DeviceIdentity::Label(part.second.first))
                                   : tr("Device %1: %2 set to \"%3\"")
                                         .arg(part.first)
                                         .arg(DeviceIdentity::Label(part.second.first), value));
    }
    return true;
}

bool MonitorService::startNutServer()
{
    const QStringList problems = m_objects->startNutServer(m_options.nutListen());
    NutServer *server = m_objects->nutServer;
    for (const QString &problem : problems)
        tell(server->isListening() ? Warning : Error, problem);
    if (server->isListening()) {
        tell(Notice, tr("Network UPS Tools server listening on %1")
                         .arg(server->listenAddresses().join(QStringLiteral(", "))));
    }
    return problems.isEmpty() || server->isListening();
}

bool MonitorService::startMetricsServer()
{
    const QStringList problems = m_objects->startMetricsServer(m_options.metricsListen());
    MetricsServer *server = m_objects->metricsServer;
    for (const QString &problem : problems)
        tell(server->isListening() ? Warning : Error, problem);
    if (server->isListening()) {
        tell(Notice, tr("Metrics served at http://%1/metrics")
                         .arg(server->listenAddresses().join(QStringLiteral("/metrics, http://"))));
    }
    return problems.isEmpty() || server->isListening();
}

bool MonitorService::startSnmpSubagent()
{
    const QStringList problems = m_objects->startSnmpSubagent(m_options.snmpAgentX());
    // A setting out of range is told and its default used; only a subagent that could not start ends the monitor.
    const bool running = m_objects->snmpSubagent->isRunning();
    for (const QString &problem : problems)
        tell(running ? Warning : Error, problem);
    return problems.isEmpty() || running;
}

bool MonitorService::startModbusServers()
{
    bool ok = true;
    for (int i = 0; i < m_buses.size(); ++i) {
        CoreObjects *objects = m_buses[i].objects;
        const QStringList problems = objects->startModbusServer(m_options.modbusListen(m_buses[i].name));
        const bool listening = objects->modbusServer->isListening();
        for (const QString &problem : problems)
            tellOf(i, listening ? Warning : Error, problem);
        if (listening) {
            tellOf(i, Notice, tr("Modbus TCP server listening on %1 (reads only)")
                                  .arg(objects->modbusServer->listenAddresses().join(QStringLiteral(", "))));
        }
        if (objects->modbusTls->isListening()) {
            tellOf(i, Notice, tr("Modbus TCP server listening with TLS on %1 (reads only)")
                                  .arg(objects->modbusTls->listenAddresses().join(QStringLiteral(", "))));
        }
        ok = ok && (problems.isEmpty() || listening);
    }
    return ok;
}

void MonitorService::start()
{
    if (m_objects != m_buses.first().objects) {
        for (const QString &problem : m_objects->startProblems())
            tell(Warning, problem);
    }
    for (int i = 0; i < m_buses.size(); ++i) {
        for (const QString &problem : m_buses[i].objects->startProblems())
            tellOf(i, Warning, problem);
        BusSession *bus = m_buses[i].objects->busSession;
        BusTiming timing = bus->timing();
        m_options.applyTiming(&timing);
        bus->setTiming(timing);
        m_buses[i].objects->startBatteryTests();
        // The buses of a site open spread over one interval, so that their ticks keep apart: the answers of a
        // whole site at once would hold the thread that also makes the metrics page.
        const int delay = int(qint64(i) * m_options.intervalSeconds() * 1000 / m_buses.size());
        if (delay == 0)
            open(i);
        else
            QTimer::singleShot(delay, this, [this, i] { open(i); });
    }
}

void MonitorService::open(int index)
{
    m_buses[index].objects->busSession->open(m_buses[index].port, m_buses[index].baudRate);
}

void MonitorService::onOpened(int index)
{
    Bus &bus = m_buses[index];
    bus.openFailureTold = false;
    const int devices = bus.objects->deviceModel->columnCount();
    tellOf(index, Notice, tr("Connected to %1 at %2 Bd; %n device(s) listed", nullptr, devices)
                              .arg(bus.port)
                              .arg(bus.baudRate));
    if (m_options.hasSearch())
        search();
}

void MonitorService::search()
{
    QVector<int> addresses;
    for (int address = m_options.searchFrom(); address <= m_options.searchTo(); ++address) {
        if (!m_objects->deviceModel->deviceByAddress(address))
            addresses.append(address);
    }
    auto *search = new BusSearch(m_objects->hub, addresses, this);
    connect(search, &BusSearch::deviceFound, this, [this](int address) {
        const QString name = tr("Device %1").arg(address);
        m_objects->deviceModel->addDevice(address, name);
        tell(Info, tr("Device %1 found and listed as \"%2\"").arg(address).arg(name));
    });
    connect(search, &BusSearch::finished, this, [this, search](int found) {
        search->deleteLater();
        tell(Notice, tr("Search of addresses %1-%2 ended: %n device(s) found", nullptr, found)
                         .arg(m_options.searchFrom())
                         .arg(m_options.searchTo()));
    });
    tell(Info, tr("Searching addresses %1-%2").arg(m_options.searchFrom()).arg(m_options.searchTo()));
    search->start();
}

void MonitorService::stop()
{
    // The ports close with the objects; what matters here is that no further reading starts.
    for (int i = 0; i < m_buses.size(); ++i) {
        m_buses[i].objects->timeManager->stop();
        if (m_buses[i].objects->busSession->isOpen())
            tellOf(i, Notice, tr("Stopped polling %1").arg(m_buses[i].port));
    }
}

void MonitorService::tellAlert(const Alert &alert)
{
    const int priority = alert.severity == Alert::Severity::Critical  ? Critical
                         : alert.severity == Alert::Severity::Warning ? Warning
                                                                      : Notice;
    // On a site the unit's name leads, as NUT and SNMP know it.
    tell(priority, alert.bus.isEmpty() || alert.unit.isEmpty()
                       ? QStringLiteral("alert %1 %2: %3").arg(Alert::severityName(alert.severity), alert.event, alert.message)
                       : QStringLiteral("alert %1 %2 %3: %4")
                             .arg(Alert::severityName(alert.severity), alert.event, alert.unit, alert.message));
}

void MonitorService::tellOf(int index, int priority, const QString &line)
{
    const QString &name = m_buses[index].name;
    tell(priority, name.isEmpty() ? line : tr("Bus %1: %2").arg(name, line));
}

void MonitorService::tell(int priority, const QString &line)
{
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The journal stamps each line itself.
    if (m_journal)
        m_err << '<' << priority << '>';
    else
        m_err << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ';
    m_err << text << Qt::endl;
}
