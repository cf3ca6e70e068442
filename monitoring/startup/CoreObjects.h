#pragma once

#include "util/NetEndpoint.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class AlertPolicy;
class BusCapacity;
class BusSession;
class CommandRunner;
class DischargeLog;
class DischargeRecorder;
class BatteryHealthBoard;
class BatteryTestScheduler;
class QSslConfiguration;
class ConnectionHub;
class CoreManager;
class DeviceModel;
class DevicePoller;
class IniSettings;
class MessageHandler;
class MetricsServer;
class ModbusTcpServer;
class ModbusTlsFront;
class UnitRegisterSource;
class ModbusModule;
class NotifyCommand;
class NutDeviceSource;
class NutServer;
class NutSourceList;
class SlotManager;
class SnmpSubagent;
class TimeManager;
class UnitCounters;
class UnitStatusBoard;
class UpsMetrics;
class UpsMibSource;

// The monitoring objects, without any widget: settings, transport, devices, polling, logs and alerts. Made in
// a fixed order, each handed the ones it uses, and deleted in the reverse order. The desktop program builds its
// window on top of them; the headless monitor runs them alone.
class CoreObjects
{
public:
    // The settings file and the two logs live in dataLocation, unless configFile names another settings file.
    explicit CoreObjects(const QString &dataLocation, const QString &configFile = QString());
    ~CoreObjects();
    CoreObjects(const CoreObjects &) = delete;
    CoreObjects &operator=(const CoreObjects &) = delete;

    // The folder of the settings file (unless another was named) and the two logs.
    QString dataLocation() const { return m_dataLocation; }
    // What was wrong in the settings file, found while starting: each a sentence for the operator.
    QStringList startProblems() const { return m_startProblems; }
    // Logs the stop and writes what waits; a sentence for the operator when records could not be written
    // (empty when all went in). Called once before the objects go; the destructor calls it otherwise.
    QString finish();
    // A notify command is set in the settings file but cannot be run.
    bool notifyCommandRefused() const { return m_notifyCommandRefused; }
    // The settings ask for TLS on the Network UPS Tools server and it cannot be given: the server was not started.
    bool nutTlsRefused() const { return m_nutTlsRefused; }

    // Starts the Network UPS Tools server when the settings file enables it or listen names endpoints
    // ("address:port", overriding the file's), with TLS when the file sets a certificate and key. Returns a
    // sentence for each endpoint it could not listen on or could not read, and for TLS asked for and not
    // possible (then nothing listens); listening on none of them is one of those.
    QStringList startNutServer(const QStringList &listen);
    // The same for the metrics server (settings group "Metrics").
    QStringList startMetricsServer(const QStringList &listen);
    // The same for the Modbus TCP server of this bus (settings group "ModbusServer"): reads only, answered from
    // the bus's readings; with MODBUS/TCP Security on "TlsListen" when the group names a "Certificate", "Key" and
    // "CaCertificates" (files relative to the settings file's folder).
    QStringList startModbusServer(const QStringList &listen);
    // Starts serving UPS-MIB as an AgentX subagent when the settings file enables it (group "Snmp") or socket
    // names the master agent's socket (overriding the file's "AgentXSocket"). The master agent's coming and
    // going is told through the message handler. Returns what could not be started.
    QStringList startSnmpSubagent(const QString &socket);
    // Reads the discharge records and begins the battery test schedule (when the settings enable it).
    void startBatteryTests();
    // The addresses listed, in the list's order.
    QVector<int> listedUnits() const;

    // In a service of several buses, this bus's name ("b1"): its units are named "b1-ups3" from now on in Network
    // UPS Tools, SNMP contexts and alerts. Empty (the default) for a service of one bus.
    void setBusName(const QString &name);
    QString busName() const { return m_busName; }
    // The servers made here serve the units of these buses, each under its bus's name, in place of this
    // object's own (a site's objects have no bus of their own). Called before the servers start.
    void serveBuses(const QVector<CoreObjects *> &buses);

    IniSettings *settings;
    MessageHandler *messageHandler;
    SlotManager *slotManager;
    ConnectionHub *hub;
    ModbusModule *modbusModule;
    DeviceModel *deviceModel;
    TimeManager *timeManager;
    BusSession *busSession;
    CoreManager *coreManager;
    DevicePoller *devicePoller;
    BusCapacity *busCapacity;
    CommandRunner *commandRunner;
    UnitStatusBoard *unitStatuses;
    // Every discharge of every unit's battery, for its health.
    DischargeLog *dischargeLog;
    DischargeRecorder *dischargeRecorder;
    // Each unit's battery health from its discharges, and the battery tests the settings plan.
    BatteryHealthBoard *batteryHealth;
    BatteryTestScheduler *batteryTests;
    AlertPolicy *alertPolicy;
    NotifyCommand *notifyCommand;
    NutDeviceSource *nutSource;
    NutServer *nutServer;
    UnitCounters *unitCounters;
    UpsMetrics *upsMetrics;
    MetricsServer *metricsServer;
    UpsMibSource *upsMibSource;
    UnitRegisterSource *unitRegisters;
    ModbusTcpServer *modbusServer;
    ModbusTlsFront *modbusTls;
    SnmpSubagent *snmpSubagent;

private:
    void connectAlerts();
    // Offers TLS on the Network UPS Tools server as the settings ask ("Certificate", "Key", "RequireTls", files
    // relative to the settings file's folder); false with the reason when they ask for it and it cannot be.
    bool setUpNutTls(QString *problem);
    // Starts the Modbus TCP server's TLS front as the settings ask; its problems.
    QStringList startModbusTls();
    // FSD set through this object's NUT server reaches the bus's unit statuses.
    void followForcedShutdowns(CoreObjects *bus);
    // The client certificate for modbus-tls:// ports, from the "ModbusTls" group.
    void loadTlsClient();
    bool hasTlsSettings(const QString &group) const;
    // The group's Certificate, Key and CaCertificates; false with an empty problem when none of them is set.
    bool loadTls(const QString &group, QSslConfiguration *tls, QString *problem) const;
    // Certificate role to access level, from the group's "Roles" (ROLE=LEVEL, ...).
    QHash<QString, int> roleLevels(const QString &group, QStringList *problems) const;
    // The endpoints of texts; each one that is not one is a sentence in problems (problem with the reason as %1).
    static QList<NetEndpoint> parseEndpoints(const QStringList &texts, quint16 defaultPort, const QString &problem,
                                             QStringList *problems);
    // The endpoints given, or else those of the settings group when it is enabled.
    QStringList listenSetting(const QString &group, const QString &fallback, const QStringList &listen) const;

    QString m_dataLocation;
    QString m_busName;
    QVector<CoreObjects *> m_servedBuses;
    NutSourceList *m_servedNut = nullptr;
    QStringList m_startProblems;
    bool m_finished = false;
    bool m_notifyCommandRefused = false;
    bool m_nutTlsRefused = false;
};
