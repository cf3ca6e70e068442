#pragma once

#include "devices/Alert.h"

#include <QObject>
#include <QTextStream>
#include <QVector>

#include <memory>

class CoreObjects;
class MonitorCommandLine;

// The headless monitor: opens the bus, polls the listed devices, logs as the desktop program does, and tells
// alerts, connection changes and failures on standard error, one line each.
class MonitorService : public QObject
{
    Q_OBJECT

public:
    MonitorService(CoreObjects *objects, const MonitorCommandLine &options, QObject *parent = nullptr);
    // A service of several buses: objects are the site's (its settings and servers), each bus has its own
    // (options.buses(), in order).
    MonitorService(CoreObjects *objects, const QVector<CoreObjects *> &buses, const MonitorCommandLine &options,
                   QObject *parent = nullptr);
    ~MonitorService() override;

    // Seconds before a bus of several whose port would not open is tried again.
    static constexpr int ReopenInterval = 10;

    // Adds the devices given on the command line to the list (and to the settings file), then the parts of
    // identities given; false, with the reason told, for an identity of a device not listed.
    bool addDevices();
    // Opens the port; polling starts once it is open. A port that will not open ends a program of one bus; on a
    // site it is told and tried again, the other buses polled meanwhile.
    void start();
    void stop();
    // Starts the Network UPS Tools server if asked for; false when it was and listens nowhere.
    bool startNutServer();
    // The same for the metrics server.
    bool startMetricsServer();
    bool startSnmpSubagent();
    // The Modbus TCP server of each bus asked for; false when one asked for listens nowhere.
    bool startModbusServers();

signals:
    // The program should end with this status.
    void finished(int status);

private:
    struct Bus
    {
        CoreObjects *objects;
        // Empty for a service of one bus.
        QString name;
        QString port;
        int baudRate;
        bool openFailureTold = false;
    };

    void follow(int index);
    void open(int index);
    void onOpened(int index);
    void search();
    void tell(int priority, const QString &line);
    // A line of one bus, led by its name on a site.
    void tellOf(int index, int priority, const QString &line);
    void tellAlert(const Alert &alert);

    CoreObjects *m_objects;
    QVector<Bus> m_buses;
    const MonitorCommandLine &m_options;
    QTextStream m_err;
    // Lines carry a syslog priority prefix when standard error goes to the journal.
    bool m_journal;
};
