/*
 * Makes the objects of the monitoring program, wires their signals, starts its servers as the
 * settings ask and takes everything down again. The constructor builds from settings and bus
 * access up to the servers, each object getting pointers to ones already made, and gathers
 * complaints about settings in m_startProblems. The start methods come afterwards and return their
 * problems as sentences for the operator. One instance can also serve several others: serveBuses
 * hands their sources to this one's servers, and must run before startSnmpSubagent, which reads
 * the same list. The objects have no Qt parent, so the destructor deletes them by hand in an order
 * that follows who uses whom.
 */
#include "startup/CoreObjects.h"

#include "bus/BusCapacity.h"
#include "bus/BusSession.h"
#include "modbus/BusTiming.h"
#include "devices/AlertPolicy.h"
#include "battery/DischargeLog.h"
#include "battery/DischargeRecorder.h"
#include "battery/BatteryHealthBoard.h"
#include "battery/BatteryTestScheduler.h"
#include "devices/CommandRunner.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/DevicePoller.h"
#include "devices/UnitStatusBoard.h"
#include "devices/NotifyCommand.h"
#include "nut/NutDeviceSource.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusModule.h"
#include "nut/NutServer.h"
#include "nut/NutSourceList.h"
#include "nut/NutTls.h"
#include "metrics/MetricsServer.h"
#include "modbus/ModbusTcpServer.h"
#include "modbus/ModbusTlsFront.h"
#include "modbusserver/UnitRegisterSource.h"
#include "metrics/UnitCounters.h"
#include "metrics/UpsMetrics.h"
#include "nut/NutUserSettings.h"
#include "snmp/SnmpSubagent.h"
#include "snmp/UpsMibObjects.h"
#include "snmp/UpsMibSource.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "util/AccessUtils.h"
#include "util/AppInfo.h"
#include "records/LogSpool.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>

namespace {

// A file that cannot be read as settings would be written over at the first save: it is put aside, whole, and
// the program starts from the defaults. Returns the sentence that tells so.
QString keepUnreadable(const QString &path)
{
    QString reason;
    if (IniSettings::CanRead(path, &reason))
        return {};
    QString aside = path + QStringLiteral(".unreadable");
    // Looks for a free name, so files put aside earlier are kept: config.ini.unreadable first,
    // then config.ini.unreadable-2, -3 and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1").arg(n);
    // A failed rename does not stop the start; the sentence warns that the file may be written
    // over.
    if (!QFile::rename(path, aside))
        return QCoreApplication::translate("CoreObjects",
                                           "The settings file %1 cannot be read (%2) nor put aside; the program "
                                           "starts with default settings and may write over it.")
            .arg(path, reason);
    return QCoreApplication::translate("CoreObjects",
                                       "The settings file %1 cannot be read (%2); it is kept as %3 and the program "
                                       "starts with default settings.")
        .arg(path, reason, aside);
}

IniSettings *openSettings(const QString &dataLocation, const QString &configFile, QStringList *problems)
{
    // A file named by the caller wins over config.ini in the data folder. A relative one is taken
    // from the current directory and made absolute here, so a later change of directory does not
    // move it.
    const QString path = configFile.isEmpty() ? QDir(dataLocation).filePath(QStringLiteral("config.ini"))
                                              : QFileInfo(configFile).absoluteFilePath();
    // Must come before the settings object is made on the same path, or an unreadable file could
    // be saved over before it was put aside.
    const QString kept = keepUnreadable(path);
    if (!kept.isEmpty())
        *problems << kept;
    const QFileInfo file(path);
    return new IniSettings(file.absolutePath(), file.fileName());
}

} // namespace

// The order of the statements is the order of dependence: an object can only be handed to those
// made after it. A new object belongs after the ones it takes, and its delete in the destructor
// before theirs.
CoreObjects::CoreObjects(const QString &dataLocation, const QString &configFile)
    : m_dataLocation(dataLocation)
{
    settings = openSettings(dataLocation, configFile, &m_startProblems);
    AccessUtils::LoadPasswords(*settings);
    messageHandler = new MessageHandler(nullptr);
    slotManager = new SlotManager(nullptr);
    hub = new ConnectionHub(nullptr);
    modbusModule = new ModbusModule(nullptr);
    // Needs both the settings and the Modbus module, and runs before anything here can open a port
    // with them.
    loadTlsClient();
    hub->registerConnectionModule(0, modbusModule);
    deviceModel = new DeviceModel(hub, slotManager, messageHandler, settings, nullptr);
    timeManager = new TimeManager(hub, deviceModel, nullptr);
    busSession = new BusSession(hub, timeManager, nullptr);
    // Values of the bus timing that are refused are told through the same list as the other start
    // problems.
    busSession->setTiming(BusTiming::Load(*settings, &m_startProblems));
    coreManager = new CoreManager(slotManager, timeManager, messageHandler, settings, dataLocation, nullptr);
    devicePoller = new DevicePoller(hub, slotManager, deviceModel, timeManager, nullptr);
    {
        // Seconds at most between two polls of a unit that does not answer.
        const QVariant stored = settings->getValue(QStringLiteral("Bus"), QStringLiteral("BackoffCeiling"));
        // Starts as true with 0 seconds so that a missing setting passes both branches below:
        // nothing is told and the poller keeps its own default.
        bool number = true;
        const int seconds = stored.isValid() ? stored.toString().trimmed().toInt(&number) : 0;
        // The setting is in seconds and the poller's limits in milliseconds, hence the factor here
        // and the divisions in the message.
        if (stored.isValid() && (!number || seconds * 1000 < DevicePoller::MinBackoffCeiling
                                 || seconds * 1000 > DevicePoller::MaxBackoffCeiling)) {
            m_startProblems << QCoreApplication::translate("CoreObjects",
                                                           "Back-off ceiling \"%1\" in the settings file is not %2 "
                                                           "to %3 s; %4 s is used.")
                                   .arg(stored.toString())
                                   .arg(DevicePoller::MinBackoffCeiling / 1000)
                                   .arg(DevicePoller::MaxBackoffCeiling / 1000)
                                   .arg(DevicePoller::DefaultBackoffCeiling / 1000);
        } else if (stored.isValid()) {
            devicePoller->setBackoffCeiling(seconds * 1000);
        }
    }
    busCapacity = new BusCapacity(devicePoller, busSession, modbusModule, UnitStatusBoard::FreshTicks, nullptr);
    QObject::connect(busCapacity, &BusCapacity::fitChanged, messageHandler,
                     [capacity = busCapacity, handler = messageHandler](BusCapacity::Fit fit) {
                         // Nothing to say when a bus that was never full is closed.
                         if (fit != BusCapacity::Fit::Fits || capacity->roundTime() > 0)
                             handler->addMessage(capacity->sentence(), fit != BusCapacity::Fit::Fits);
                     });
    commandRunner = new CommandRunner(hub, deviceModel, coreManager, messageHandler, nullptr);
    // Logged before the port's events are connected, so the start stands ahead of a lost or
    // restored port in this run. finish() writes the matching stop.
    coreManager->logEvent(LogEvents::ProgramAddress, LogEvents::ProgramStarted);
    // The core manager is given as receiver as well as captured: Qt drops the connection when it
    // is deleted, so the lambda does not run with a dangling pointer. The other connections here
    // follow the same pattern.
    QObject::connect(busSession, &BusSession::lost, coreManager,
                     [manager = coreManager] { manager->logEvent(LogEvents::ProgramAddress, LogEvents::PortLost); });
    QObject::connect(busSession, &BusSession::restored, coreManager, [manager = coreManager] {
        manager->logEvent(LogEvents::ProgramAddress, LogEvents::PortRestored);
    });
    const DeviceModel *devices = deviceModel;
    // The name is looked up when an alert needs it, not stored, so a renamed unit is told by its
    // present name. An address no longer listed gives an empty name.
    alertPolicy = new AlertPolicy([devices](int address) {
        const Device *device = devices->deviceByAddress(address);
        return device ? device->name() : QString();
    });
    // Gives the policy what was last known of each unit, before connectAlerts lets the first
    // status reach it. An unknown state goes in as nullopt, so that it is not taken for a real
    // state value.
    for (int address : coreManager->baselineUnits()) {
        const CoreManager::UnitBaseline known = coreManager->baseline(address);
        alertPolicy->seed(address, known.stateKnown ? std::optional<uint>(known.state) : std::nullopt,
                          known.upsAlarm, known.monitorAlarm);
    }
    unitStatuses = new UnitStatusBoard(hub, slotManager, timeManager, nullptr);
    // Kept in the data folder even when the settings file was named somewhere else.
    dischargeLog = new DischargeLog(QDir(dataLocation).filePath(DischargeLog::FileName), nullptr);
    dischargeRecorder = new DischargeRecorder(unitStatuses, dischargeLog, nullptr);
    QObject::connect(dischargeRecorder, &DischargeRecorder::writeFailed, messageHandler,
                     [handler = messageHandler](const QString &error) { handler->handleError(-1, error); });
    // The battery date is read from the unit's identity on each call, as ISO text such as
    // 2024-03-31. A unit not listed, or a text that is no such date, gives an invalid QDate.
    batteryHealth = new BatteryHealthBoard(dischargeLog, dischargeRecorder, unitStatuses, [devices](int address) {
        const Device *device = devices->deviceByAddress(address);
        return device ? QDate::fromString(device->identity().value(DeviceIdentity::Field::BatteryDate), Qt::ISODate)
                      : QDate();
    });
    // The date function above reads the identity, so a changed identity can change the result for
    // a battery; the board is told to work it out again.
    QObject::connect(deviceModel, &DeviceModel::identityChanged, batteryHealth, &BatteryHealthBoard::refreshAll);
    unitStatuses->loadThresholds(*settings, &m_startProblems);
    deviceModel->followStatuses(unitStatuses);
    coreManager->followTestOutcomes(unitStatuses);
    notifyCommand = new NotifyCommand(nullptr);
    QString refusal;
    // Read as written: the settings reader would take its quotes for its own and split at its commas.
    const QString command = settings->rawValue(QStringLiteral("Notify"), QStringLiteral("Command"));
    // A refused command is remembered in a flag as well as told, so others can know of it without
    // searching the sentences.
    if (!notifyCommand->setCommand(command, &refusal)) {
        m_notifyCommandRefused = true;
        m_startProblems << refusal;
    }
    // Uses the poller, bus session, command runner, status board, alert policy and notify command,
    // so it cannot move above any of them.
    connectAlerts();
    batteryTests = new BatteryTestScheduler(unitStatuses, commandRunner, coreManager, dischargeRecorder, batteryHealth,
                                            alertPolicy, messageHandler,
                                            QDir(dataLocation).filePath(BatteryTestScheduler::StateFileName), nullptr);
    // Given the units listed at this moment, so the device model must already be filled from the
    // settings.
    batteryTests->load(*settings, listedUnits(), &m_startProblems);
    nutSource = new NutDeviceSource(commandRunner, unitStatuses, deviceModel, nullptr);
    nutSource->setDeepTests(batteryTests);
    nutServer = new NutServer(nutSource, nullptr);
    nutServer->setVersionText(QStringLiteral("Vantrel %1 - Network UPS Tools compatible data server")
                                  .arg(AppInfo::Version()));
    nutServer->setUsers(NutUserSettings::Load(*settings, &m_startProblems));
    // Covers this object's own units; serveBuses makes the same connection for the units of the
    // other buses.
    followForcedShutdowns(this);
    unitCounters = new UnitCounters(unitStatuses, devicePoller, nullptr);
    upsMetrics = new UpsMetrics(deviceModel, unitStatuses, unitCounters, busSession, modbusModule, nullptr);
    upsMetrics->setCapacity(busCapacity);
    metricsServer = new MetricsServer(nullptr);
    upsMibSource = new UpsMibSource(deviceModel, unitStatuses, nullptr);
    unitRegisters = new UnitRegisterSource(hub, modbusModule, deviceModel, timeManager, nullptr);
    // The server calls this for each request, so the register source has to outlive it; the
    // destructor deletes the server first.
    modbusServer = new ModbusTcpServer(
        [source = unitRegisters](const ModbusTcpServer::Request &request) { return source->answer(request); }, nullptr);
    // A write's answer may come as the objects go: the server may be gone by then.
    unitRegisters->setCommands(commandRunner, [server = QPointer<ModbusTcpServer>(modbusServer)](
                                                  quint64 id, const ModbusTcpServer::Answer &answer) {
        if (server)
            server->complete(id, answer);
    });
    modbusTls = new ModbusTlsFront(modbusServer, nullptr);
    // A refused client is told once a minute per address at most: a scanner must not flood the log.
    QObject::connect(modbusTls, &ModbusTlsFront::clientRefused, messageHandler,
                     [handler = messageHandler, told = std::make_shared<QHash<QString, qint64>>()](
                         const QString &peer, const QString &reason) {
                         // Cuts off the part after the last colon, the port: "host:50412" becomes
                         // "host". A client gets a new port with each connection, so with it left
                         // in the once-a-minute limit would not hold. Colons inside an IPv6
                         // address stay.
                         const QString host = peer.section(QLatin1Char(':'), 0, -2);
                         const qint64 now = QDateTime::currentMSecsSinceEpoch();
                         // Bounds the memory when very many addresses try. The price is that a
                         // host told within the last minute may be told once more after the table
                         // is emptied.
                         if (told->size() > 1000)
                             told->clear();
                         // Refused at 0 s and told, a host is silent at 59 s and told again at 60
                         // s. Refusals passed over do not move the stored time, so a client that
                         // keeps trying is still reported each minute.
                         if (told->contains(host) && now - told->value(host) < 60000)
                             return;
                         told->insert(host, now);
                         handler->addMessage(QCoreApplication::translate(
                                                 "CoreObjects", "Modbus TCP server: a TLS client from %1 was refused: %2")
                                                 .arg(peer, reason),
                                             true);
                     });
    snmpSubagent = new SnmpSubagent("vantrel", UpsMibObjects::Root(), {UpsMibObjects::SystemRoot()}, nullptr);
    // A unit's sysUpTime and its time stamps on one clock.
    snmpSubagent->setUptime([clock = upsMibSource->clock()] { return clock.elapsed() / 10; });
    QObject::connect(nutServer, &NutServer::loginRefused, messageHandler,
                     [handler = messageHandler](const QString &report) { handler->addMessage(report, true); });
    QObject::connect(nutServer, &NutServer::commandReported, messageHandler,
                     [handler = messageHandler](const QString &report, bool failed) {
                         handler->addMessage(report, failed);
                     });
}

// Endpoints given by the caller start a server even when its Enabled setting is off. Otherwise an
// empty result means that the server is not wanted, and the start methods then return without a
// word.
QStringList CoreObjects::listenSetting(const QString &group, const QString &fallback, const QStringList &listen) const
{
    if (!listen.isEmpty())
        return listen;
    if (!settings->getValue(group, QStringLiteral("Enabled"), false).toBool())
        return {};
    const QVariant stored = settings->getValue(group, QStringLiteral("Listen"), fallback);
    // The settings reader turns a value with commas into a list by itself, while a single or
    // quoted one arrives as one string; both end up as a list of texts here.
    return stored.type() == QVariant::StringList ? stored.toStringList() : stored.toString().split(QLatin1Char(','));
}

// Returns the sentences to tell the operator. An empty list means there is nothing to tell, which
// covers a server that is switched off as well as one that started cleanly.
QStringList CoreObjects::startNutServer(const QStringList &listen)
{
    const QStringList texts = listenSetting(QStringLiteral("NutServer"), QStringLiteral("127.0.0.1:3493"), listen);
    if (texts.isEmpty())
        return {};
    QStringList problems;
    QString tlsProblem;
    // Settled before the server listens, so that no client connects under the wrong rules.
    if (!setUpNutTls(&tlsProblem)) {
        // Never served in the clear when the operator asked for TLS.
        m_nutTlsRefused = true;
        return {QCoreApplication::translate("CoreObjects", "Network UPS Tools server: %1").arg(tlsProblem),
                QCoreApplication::translate("CoreObjects", "The Network UPS Tools server is not running.")};
    }
    const QVariant idle = settings->getValue(QStringLiteral("NutServer"), QStringLiteral("IdleTimeout"),
                                             NutServer::DefaultIdleTimeoutMs / 1000);
    bool number = false;
    // An unset value comes back as the default in seconds and goes through the same check, so it
    // ends in the first branch without a complaint.
    const int idleSeconds = idle.toString().trimmed().toInt(&number);
    if (number && idleSeconds * 1000 >= NutServer::MinIdleTimeoutMs && idleSeconds * 1000 <= NutServer::MaxIdleTimeoutMs) {
        nutServer->setIdleTimeout(idleSeconds * 1000);
    } else {
        // Set outright instead of left alone: an earlier start may have set another value on the
        // same server.
        nutServer->setIdleTimeout(NutServer::DefaultIdleTimeoutMs);
        problems << QCoreApplication::translate("CoreObjects",
                                                "NutServer/IdleTimeout = \"%1\" in the settings file is not %2–%3 "
                                                "seconds; %4 is used")
                        .arg(idle.toString())
                        .arg(NutServer::MinIdleTimeoutMs / 1000)
                        .arg(NutServer::MaxIdleTimeoutMs / 1000)
                        .arg(NutServer::DefaultIdleTimeoutMs / 1000);
    }
    QList<NutServer::Endpoint> endpoints;
    for (const QString &text : texts) {
        if (text.trimmed().isEmpty())
            continue;
        NutServer::Endpoint endpoint;
        QString error;
        // One bad address does not stop the others: it is told, and the server still listens on
        // those that could be read.
        if (NutServer::ParseEndpoint(text, &endpoint, &error))
            endpoints << endpoint;
        else
            problems << QCoreApplication::translate("CoreObjects", "Network UPS Tools server: %1").arg(error);
    }
    // Adds its own reasons to the list first, so the sentence that the server is not running comes
    // after what explains it.
    if (!nutServer->listen(endpoints, &problems))
        problems << QCoreApplication::translate("CoreObjects", "The Network UPS Tools server is not running.");
    return problems;
}

// True means the server may start, with TLS or, when none is asked for, without it; false comes
// with the problem filled in and means it must not start.
bool CoreObjects::setUpNutTls(QString *problem)
{
    const QString group = QStringLiteral("NutServer");
    const QString certificate = settings->getValue(group, QStringLiteral("Certificate")).toString().trimmed();
    const QString key = settings->getValue(group, QStringLiteral("Key")).toString().trimmed();
    const bool required = settings->getValue(group, QStringLiteral("RequireTls"), false).toBool();
    // Cleared first, so that a start after the settings changed does not go on with an earlier
    // certificate or requirement.
    nutServer->setTls(QSslConfiguration());
    nutServer->setTlsRequired(false);
    // Neither file named means a plain server, unless TLS is required: then going on would serve
    // in the clear against the setting.
    if (certificate.isEmpty() && key.isEmpty()) {
        if (required) {
            *problem = QCoreApplication::translate("CoreObjects", "RequireTls is set, but no Certificate and Key are.");
            return false;
        }
        return true;
    }
    // Only one of the two is set here, which can only be a mistake, so it is told instead of being
    // taken as no TLS.
    if (certificate.isEmpty() || key.isEmpty()) {
        *problem = QCoreApplication::translate("CoreObjects", "TLS needs both Certificate and Key to be set.");
        return false;
    }
    // Relative paths count from the settings file's folder, not the current directory, which
    // differs between a service and a shell. An absolute path passes through unchanged.
    const QDir base(QFileInfo(settings->fileName()).absolutePath());
    QSslConfiguration tls;
    if (!NutTls::Load(base.absoluteFilePath(certificate), base.absoluteFilePath(key), &tls, problem))
        return false;
    // Reached only after both files loaded, so the server is not left requiring TLS without a
    // certificate to offer.
    nutServer->setTls(tls);
    nutServer->setTlsRequired(required);
    return true;
}

// The problem text is a pattern whose %1 takes the parse error, so each server names itself in its
// complaints. Endpoints that can be read are returned even when others are not.
QList<NetEndpoint> CoreObjects::parseEndpoints(const QStringList &texts, quint16 defaultPort, const QString &problem,
                                               QStringList *problems)
{
    QList<NetEndpoint> endpoints;
    for (const QString &text : texts) {
        // Skips the empty piece left by a trailing comma in a setting such as "a:1,b:2,".
        if (text.trimmed().isEmpty())
            continue;
        NetEndpoint endpoint;
        QString error;
        if (NetEndpoint::Parse(text, defaultPort, &endpoint, &error))
            endpoints << endpoint;
        else
            *problems << QString(problem).arg(error);
    }
    return endpoints;
}

QStringList CoreObjects::startMetricsServer(const QStringList &listen)
{
    const QStringList texts = listenSetting(
        QStringLiteral("Metrics"), QStringLiteral("127.0.0.1:%1").arg(MetricsServer::DefaultPort), listen);
    if (texts.isEmpty())
        return {};
    QStringList problems;
    const QList<NetEndpoint> endpoints = parseEndpoints(texts, MetricsServer::DefaultPort,
                                                        QCoreApplication::translate("CoreObjects", "Metrics server: %1"),
                                                        &problems);
    // Metrics are published only to a server that listens; after a failure nothing is wired to it.
    if (!metricsServer->listen(endpoints, &problems))
        problems << QCoreApplication::translate("CoreObjects", "The metrics server is not running.");
    else
        upsMetrics->publishTo(metricsServer);
    return problems;
}

QStringList CoreObjects::startModbusServer(const QStringList &listen)
{
    const QString group = QStringLiteral("ModbusServer");
    const QStringList texts = listenSetting(group, QStringLiteral("127.0.0.1:%1").arg(ModbusTcpServer::DefaultPort), listen);
    if (texts.isEmpty())
        return {};
    QStringList problems;
    // A bound from the settings, told and left at its default when it is not one.
    const auto bound = [&](const char *key, int fallback, int low, int high) {
        // An unset key takes the fallback silently. A set one must be a whole number within the
        // limits: MaxClients = 300 lies above 256, so it is told and the fallback used, not cut
        // down to 256.
        const QVariant stored = settings->getValue(group, QLatin1String(key));
        bool number = false;
        const int value = stored.toString().trimmed().toInt(&number);
        if (!stored.isValid())
            return fallback;
        if (number && value >= low && value <= high)
            return value;
        problems << QCoreApplication::translate("CoreObjects",
                                                "ModbusServer/%1 = \"%2\" in the settings file is not %3 to %4; %5 "
                                                "is used.")
                        .arg(QLatin1String(key), stored.toString())
                        .arg(low)
                        .arg(high)
                        .arg(fallback);
        return fallback;
    };
    const int clients = bound("MaxClients", ModbusTcpServer::DefaultMaxClients, 1, 256);
    const int perAddress = bound("MaxClientsPerAddress", ModbusTcpServer::DefaultMaxClientsPerAddress, 1, 256);
    // These limits are set before listen, so they hold from the first client on.
    modbusServer->setMaxClients(clients, perAddress);
    modbusServer->setIdleTimeout(1000 * bound("IdleTimeout", ModbusTcpServer::DefaultIdleTimeout / 1000, 1, 3600));
    const QList<NetEndpoint> endpoints = parseEndpoints(
        texts, ModbusTcpServer::DefaultPort, QCoreApplication::translate("CoreObjects", "Modbus TCP server: %1"),
        &problems);
    // TLS is tried only once the plain server listens, because the TLS front works on top of that
    // server. Its problems join the same list and do not stop the plain one.
    if (!modbusServer->listen(endpoints, &problems))
        problems << QCoreApplication::translate("CoreObjects", "The Modbus TCP server is not running.");
    else
        problems << startModbusTls();
    return problems;
}

// Has three outcomes, which the callers tell apart: true with the configuration filled in, false
// with a problem, and false with an empty problem when none of the three settings is there. Both
// the Modbus server and the client side use it.
bool CoreObjects::loadTls(const QString &group, QSslConfiguration *tls, QString *problem) const
{
    const QString certificate = settings->getValue(group, QStringLiteral("Certificate")).toString().trimmed();
    const QString key = settings->getValue(group, QStringLiteral("Key")).toString().trimmed();
    const QString authorities = settings->getValue(group, QStringLiteral("CaCertificates")).toString().trimmed();
    // Cleared up front, because an empty text is itself an answer here; one left over from the
    // caller would look like a failure.
    problem->clear();
    if (certificate.isEmpty() && key.isEmpty() && authorities.isEmpty())
        return false;
    if (certificate.isEmpty() || key.isEmpty() || authorities.isEmpty()) {
        *problem = QCoreApplication::translate("CoreObjects", "TLS needs Certificate, Key and CaCertificates set");
        return false;
    }
    // Files relative to the settings file's folder.
    const QDir base(QFileInfo(settings->fileName()).absolutePath());
    if (!NutTls::Load(base.absoluteFilePath(certificate), base.absoluteFilePath(key), tls, problem))
        return false;
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(base.absoluteFilePath(authorities));
    // fromPath gives an empty list both for a missing file and for one without certificates.
    // Without this check each peer would fail later, with a reason much harder to trace back to
    // the setting.
    if (cas.isEmpty()) {
        *problem = QCoreApplication::translate("CoreObjects", "no certificate in %1").arg(base.absoluteFilePath(authorities));
        return false;
    }
    // The peer is known by the authority the settings name, not by the system's.
    tls->setCaCertificates(cas);
    // On the server side Qt by default asks for a client certificate but lets a client go without
    // one. VerifyPeer makes it a condition of the handshake.
    tls->setPeerVerifyMode(QSslSocket::VerifyPeer);
    return true;
}

QStringList CoreObjects::startModbusTls()
{
    const QString group = QStringLiteral("ModbusServer");
    // Asked before the QSslConfiguration below is made, for the same reason as in loadTlsClient.
    if (!hasTlsSettings(group))
        return {};
    QSslConfiguration tls;
    QString problem;
    if (!loadTls(group, &tls, &problem)) {
        if (problem.isEmpty())
            return {};
        // Never in the clear instead: the plain server stays as it is, reads only.
        return {QCoreApplication::translate("CoreObjects", "Modbus TCP server: %1; no TLS is served.").arg(problem)};
    }
    modbusTls->setConfiguration(tls);
    QStringList problems;
    // Role levels are in place before the TLS front listens, so the first client's writes are
    // judged by the settings.
    unitRegisters->setRoleLevels(roleLevels(group, &problems));
    const QVariant stored = settings->getValue(group, QStringLiteral("TlsListen"),
                                               QStringLiteral("127.0.0.1:%1").arg(ModbusTlsFront::DefaultPort));
    const QStringList texts =
        stored.type() == QVariant::StringList ? stored.toStringList() : stored.toString().split(QLatin1Char(','));
    const QList<NetEndpoint> endpoints = parseEndpoints(
        texts, ModbusTlsFront::DefaultPort, QCoreApplication::translate("CoreObjects", "Modbus TCP server: %1"),
        &problems);
    // Ends without TLS but leaves the plain server running; the reasons from parsing and listening
    // stand before this sentence.
    if (!modbusTls->listen(endpoints, &problems)) {
        problems << QCoreApplication::translate("CoreObjects", "Modbus TCP server: %1; no TLS is served.")
                        .arg(QCoreApplication::translate("CoreObjects", "TLS listens nowhere"));
    }
    return problems;
}

// One of the three is enough, so that half-finished settings reach loadTls and are complained
// about instead of being passed over. A value of blanks counts as not set.
bool CoreObjects::hasTlsSettings(const QString &group) const
{
    for (const char *key : {"Certificate", "Key", "CaCertificates"}) {
        if (!settings->getValue(group, QLatin1String(key)).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

void CoreObjects::loadTlsClient()
{
    // Nothing of TLS is made without its settings: even an empty configuration starts the TLS library.
    if (!hasTlsSettings(QStringLiteral("ModbusTls")))
        return;
    // Read now, told when a modbus-tls:// port is opened: only then is it needed.
    QSslConfiguration tls;
    QString problem;
    // Success hands over the configuration with an empty text; failure hands over an empty
    // configuration with the reason, which the module can give when such a port is opened.
    if (loadTls(QStringLiteral("ModbusTls"), &tls, &problem) || !problem.isEmpty())
        modbusModule->setTlsClient(problem.isEmpty() ? tls : QSslConfiguration(),
                                   problem.isEmpty() ? problem : QStringLiteral("ModbusTls: ") + problem);
}

// Without the setting the default roles apply. A Roles entry that is there but empty gives an
// empty table, not the defaults, which is how an operator withholds the default roles.
QHash<QString, int> CoreObjects::roleLevels(const QString &group, QStringList *problems) const
{
    const QVariant stored = settings->getValue(group, QStringLiteral("Roles"));
    if (!stored.isValid())
        return UnitRegisterSource::DefaultRoleLevels();
    const QStringList pairs =
        stored.type() == QVariant::StringList ? stored.toStringList() : stored.toString().split(QLatin1Char(','));
    QHash<QString, int> levels;
    for (const QString &pair : pairs) {
        if (pair.trimmed().isEmpty())
            continue;
        // Split at the first "=": "Operator=Master" gives the role Operator and the level Master.
        // In "a=b=c" the level is "b=c", which matches no level name, so the pair is refused.
        const QString role = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const QString level = pair.section(QLatin1Char('='), 1).trimmed();
        int found = -1;
        // Compares with the names of the levels from User to Servicer without regard to case. It
        // walks the enum's numbers, so a level added between them is taken in by itself, and one
        // added outside is not.
        for (int candidate = int(AccessLevel::User); candidate <= int(AccessLevel::Servicer); ++candidate) {
            if (level.compare(AccessUtils::ToString(AccessLevel(candidate)), Qt::CaseInsensitive) == 0)
                found = candidate;
        }
        // A pair not understood gives its role nothing: writes are never allowed on a guess.
        if (role.isEmpty() || found < 0) {
            problems->append(QCoreApplication::translate("CoreObjects",
                                                         "%1/Roles: \"%2\" is not ROLE=User, Master or Servicer; "
                                                         "ignored.")
                                 .arg(group, pair.trimmed()));
            continue;
        }
        // A role named twice keeps the level of its last pair.
        levels.insert(role, found);
    }
    return levels;
}

QStringList CoreObjects::startSnmpSubagent(const QString &socket)
{
    const QString group = QStringLiteral("Snmp");
    // A socket given by the caller starts the subagent even when the setting is off, and takes the
    // place of the AgentXSocket setting.
    if (socket.isEmpty() && !settings->getValue(group, QStringLiteral("Enabled"), false).toBool())
        return {};
    QString master = socket.isEmpty() ? settings->getValue(group, QStringLiteral("AgentXSocket")).toString().trimmed()
                                      : socket;
    QStringList problems;
    const QVariant interval = settings->getValue(group, QStringLiteral("PingInterval"));
    bool number = false;
    const int seconds = interval.toString().trimmed().toInt(&number);
    // Told apart from a bad value, because an empty text does not parse as a number either and
    // would bring a complaint about a setting nobody made.
    if (!interval.isValid()) {
        // The default, silently.
    } else if (number && seconds >= SnmpSubagent::MinPingInterval && seconds <= SnmpSubagent::MaxPingInterval) {
        snmpSubagent->setPingInterval(seconds);
    } else {
        problems << QCoreApplication::translate(
                        "CoreObjects", "SNMP: ping interval \"%1\" in the settings file is not %2 to %3 s; %4 s is used.")
                        .arg(interval.toString())
                        .arg(SnmpSubagent::MinPingInterval)
                        .arg(SnmpSubagent::MaxPingInterval)
                        .arg(SnmpSubagent::PingInterval);
    }
    const QString prefix = settings->getValue(group, QStringLiteral("ContextPrefix")).toString().trimmed();
    // An unset prefix is empty and passes, so the complaint below comes only for a text that was
    // really written.
    const bool prefixUsable = UpsMibSource::IsContextPrefix(prefix);
    if (prefixUsable)
        upsMibSource->setContextPrefix(prefix.toLatin1());
    // Each bus's units apart under the service's prefix: "siteA-b1-ups3".
    for (CoreObjects *bus : m_servedBuses) {
        // With served buses a unit's name gets two prefixes, the service's and then the bus's. An
        // unusable service prefix is dropped, but the bus's stays, or equal addresses on two buses
        // would get the same context.
        bus->upsMibSource->setContextPrefix(
            ((prefixUsable ? prefix : QString()) + Device::UnitNamePrefix(bus->busName())).toLatin1());
    }
    if (!prefixUsable)
        problems << QCoreApplication::translate("CoreObjects",
                                                "SNMP: context prefix \"%1\" in the settings file is not up to %2 "
                                                "letters, digits, \"-\", \"_\" and \".\"; none is used.")
                        .arg(prefix)
                        .arg(UpsMibSource::MaxPrefixLength);
    QString error;
    // On failure nothing is published and no signals are connected; the problems found so far go
    // back with the error.
    if (!snmpSubagent->start(master, &error))
        return problems << QCoreApplication::translate("CoreObjects", "SNMP: %1").arg(error);
    // start() was given the empty text to settle for itself; the path put in here serves only the
    // messages below.
    if (master.isEmpty())
        master = QStringLiteral("/var/agentx/master");
    const int subagentInterval = snmpSubagent->pingInterval();
    // The lambda is mutable because it remembers whether it has reported before: a first report of
    // no connection says that there is no master agent, a later one that it was lost.
    QObject::connect(snmpSubagent, &SnmpSubagent::connectionChanged, messageHandler,
                     [handler = messageHandler, master, subagentInterval, told = false](bool connected) mutable {
                         if (connected) {
                             handler->addMessage(QCoreApplication::translate(
                                                     "CoreObjects", "SNMP: serving UPS-MIB through the master agent at %1")
                                                     .arg(master),
                                                 false);
                         } else {
                             handler->addMessage(
                                 (told ? QCoreApplication::translate(
                                             "CoreObjects", "SNMP: lost the master agent at %1; trying again every %2 s")
                                       : QCoreApplication::translate(
                                             "CoreObjects", "SNMP: no master agent at %1; trying again every %2 s"))
                                     .arg(master)
                                     .arg(subagentInterval),
                                 true);
                         }
                         told = true;
                     });
    // Names at most eight contexts and counts the rest, so a large site does not fill the message:
    // eleven contexts give eight names "and 3 more". The wording follows the full count, not the
    // names shown.
    const auto named = [](const QList<QByteArray> &contexts) {
        QStringList names;
        for (int i = 0; i < contexts.size() && i < 8; ++i)
            names << QString::fromLatin1(contexts.at(i));
        QString text = names.join(QStringLiteral(", "));
        if (contexts.size() > 8)
            text = QCoreApplication::translate("CoreObjects", "%1 and %n more", nullptr, contexts.size() - 8).arg(text);
        return (contexts.size() == 1 ? QCoreApplication::translate("CoreObjects", "context %1")
                                     : QCoreApplication::translate("CoreObjects", "contexts %1"))
            .arg(text);
    };
    QObject::connect(snmpSubagent, &SnmpSubagent::registrationsRefused, messageHandler,
                     [handler = messageHandler, master, subagentInterval, named](const QList<QByteArray> &contexts) {
                         handler->addMessage(QCoreApplication::translate(
                                                 "CoreObjects",
                                                 "SNMP: the master agent at %1 refused %2: another subagent serves "
                                                 "them (give each service its own Snmp/ContextPrefix); asked again "
                                                 "every %3 s")
                                                 .arg(master, named(contexts))
                                                 .arg(subagentInterval),
                                             true);
                     });
    QObject::connect(snmpSubagent, &SnmpSubagent::registrationsTaken, messageHandler,
                     [handler = messageHandler, named](const QList<QByteArray> &contexts) {
                         handler->addMessage(QCoreApplication::translate(
                                                 "CoreObjects", "SNMP: serving %1 now that the other subagent left")
                                                 .arg(named(contexts)),
                                             false);
                     });
    // Publishing hands over an update at once, so the prefixes and message connections above must
    // be in place by now. With served buses the first one's source runs the timer and brings the
    // others along, so its loop starts at 1, and this object's own source is not published.
    if (m_servedBuses.isEmpty()) {
        upsMibSource->publishTo(snmpSubagent);
    } else {
        QVector<UpsMibSource *> others;
        for (int i = 1; i < m_servedBuses.size(); ++i)
            others << m_servedBuses[i]->upsMibSource;
        m_servedBuses.first()->upsMibSource->publishTo(snmpSubagent, others);
    }
    return problems;
}

// NUT names and SNMP contexts get the same prefix, so a unit is called the same in both.
// startSnmpSubagent later sets the context prefix of a served bus again, with the service's own in
// front.
void CoreObjects::setBusName(const QString &name)
{
    m_busName = name;
    const QString prefix = Device::UnitNamePrefix(name);
    nutSource->setNamePrefix(prefix);
    upsMibSource->setContextPrefix(prefix.toLatin1());
    alertPolicy->setBusName(name);
}

void CoreObjects::followForcedShutdowns(CoreObjects *bus)
{
    // The server keeps FSD for its clients; the unit's status has it too, so that every other service says it.
    QObject::connect(nutServer, &NutServer::forcedShutdownSet, bus->unitStatuses,
                     [statuses = bus->unitStatuses, source = bus->nutSource](const QString &ups) {
                         // With several buses each one hears the signal. An address of 0 means
                         // that the name is not one of this bus's units, so only the bus that has
                         // the unit marks it.
                         if (const int address = source->addressOf(ups))
                             statuses->setForcedShutdown(address);
                     });
}

void CoreObjects::serveBuses(const QVector<CoreObjects *> &buses)
{
    // Kept for startSnmpSubagent, which needs the buses for their context prefixes and for
    // choosing the source that publishes.
    m_servedBuses = buses;
    QVector<NutDataSource *> sources;
    QVector<UpsMetrics::Bus> metered;
    for (CoreObjects *bus : buses) {
        sources << bus->nutSource;
        metered.append({bus->busName(), bus->deviceModel, bus->unitStatuses, bus->unitCounters, bus->busSession,
                        bus->modbusModule, bus->busCapacity});
    }
    for (CoreObjects *bus : buses)
        followForcedShutdowns(bus);
    delete m_servedNut;
    // The list belongs to this object, while the sources in it belong to their buses. The
    // destructor deletes it only after the NUT server that asks it.
    m_servedNut = new NutSourceList(sources);
    nutServer->setSource(m_servedNut);
    upsMetrics->setBuses(metered);
}

// Goes roughly backwards through the constructor: what listens to the outside first, then what
// feeds it, and the shared base last. Moving a line up can leave a later object with a pointer to
// something already gone.
CoreObjects::~CoreObjects()
{
    // Its thread asks the register source: closed first, after what feeds it.
    delete modbusTls;
    delete modbusServer;
    delete unitRegisters;
    // Deleted before the MIB source: the source's timer hands updates to the subagent, and Qt
    // breaks that connection as the subagent goes.
    delete snmpSubagent;
    delete upsMibSource;
    delete metricsServer;
    delete upsMetrics;
    delete unitCounters;
    // The server goes before the source list and the source it asks for units.
    delete nutServer;
    delete m_servedNut;
    delete nutSource;
    delete batteryTests;
    delete notifyCommand;
    delete alertPolicy;
    delete batteryHealth;
    // The recorder writes to the log, so it goes first.
    delete dischargeRecorder;
    delete dischargeLog;
    // Comes only after the recorder, the health board, the scheduler, the metrics and the other
    // objects that were given the status board.
    delete unitStatuses;
    delete commandRunner;
    delete busCapacity;
    delete devicePoller;
    // By now the poller and the command runner are gone, so they can add no more records, and the
    // core manager that writes the logs is still there. If finish() was called earlier, this
    // returns an empty text.
    const QString unwritten = finish();
    if (!unwritten.isEmpty())
        qWarning().noquote() << unwritten;
    delete coreManager;
    delete busSession;
    delete timeManager;
    delete deviceModel;
    delete modbusModule;
    delete hub;
    delete slotManager;
    delete messageHandler;
    // Last, because the device model and the core manager were given the settings and may use them
    // until their own end.
    delete settings;
}

QString CoreObjects::finish()
{
    // A program may call this itself to show the sentence; the destructor's call then does
    // nothing, and the stop is logged once.
    if (m_finished)
        return {};
    m_finished = true;
    coreManager->logEvent(LogEvents::ProgramAddress, LogEvents::ProgramStopped);
    const CoreManager::Unwritten left = coreManager->finishLogs();
    if (left.isEmpty())
        return {};
    const QString what = QCoreApplication::translate("CoreObjects", "%n event record(s)", nullptr, left.events)
                         + QCoreApplication::translate("CoreObjects", " and ")
                         + QCoreApplication::translate("CoreObjects", "%n parameter row(s)", nullptr, left.rows);
    // The notice that nothing is lost needs both kinds kept in full. Otherwise the difference is
    // told: of 5 events with 3 kept and 2 rows with 2 kept, 5 - 3 + 2 - 2 = 2 are lost.
    if (left.keptEvents == left.events && left.keptRows == left.rows)
        return QCoreApplication::translate("CoreObjects",
                                           "%1 could not be written at the stop (%2); kept in %3, they are written "
                                           "at the next start")
            .arg(what, left.error, QDir(coreManager->logFolder()).filePath(QLatin1String(LogSpool::FileName)));
    return QCoreApplication::translate("CoreObjects", "%1 could not be written at the stop (%2); %3 of them are lost")
        .arg(what, left.error)
        .arg(left.events - left.keptEvents + left.rows - left.keptRows);
}

QVector<int> CoreObjects::listedUnits() const
{
    QVector<int> units;
    // The first column without a device ends the walk, so no column count is needed.
    for (int column = 0; const Device *device = deviceModel->device(column); ++column)
        units.append(device->address());
    return units;
}

// Kept out of the constructor, so the program decides when tests may begin. The health board
// starts first because the scheduler was given it to work with.
void CoreObjects::startBatteryTests()
{
    batteryHealth->start();
    batteryTests->start();
}

// Lays the path from a poll to an alert: the poller's results go to the status board, its changes
// to the alert policy, and a raised alert to the notify command. It runs once, from the
// constructor; a second call would connect everything twice and double the alerts.
void CoreObjects::connectAlerts()
{
    // Direct connections are called in the order they were made, so for a ping the status board
    // hears of the end before the bus session does.
    QObject::connect(devicePoller, &DevicePoller::pingEnded, unitStatuses, &UnitStatusBoard::onPingEnded);
    QObject::connect(devicePoller, &DevicePoller::readingEnded, unitStatuses, &UnitStatusBoard::takeReading);
    QObject::connect(devicePoller, &DevicePoller::pingEnded, busSession, &BusSession::onPingEnded);
    QObject::connect(unitStatuses, &UnitStatusBoard::statusUpdated, alertPolicy, &AlertPolicy::onStatus);
    unitStatuses->followCommands(commandRunner);
    QObject::connect(unitStatuses, &UnitStatusBoard::busChanged, alertPolicy, &AlertPolicy::onBusChanged);
    QObject::connect(unitStatuses, &UnitStatusBoard::batteryChanged, alertPolicy,
                     [policy = alertPolicy, statuses = unitStatuses](int address) {
                         // The signal names only the unit, so its battery is read from the board
                         // at that moment and judged by today's date.
                         policy->onBatteryHealth(address, statuses->status(address).battery, QDate::currentDate());
                     });
    QObject::connect(alertPolicy, &AlertPolicy::alertRaised, notifyCommand, &NotifyCommand::run);
    // A command that fails is shown as an error in the messages, not raised as another alert,
    // which would run the same command again.
    QObject::connect(notifyCommand, &NotifyCommand::failed, messageHandler,
                     [handler = messageHandler](const QString &message) { handler->handleError(-1, message); });
}
