#pragma once

#include "devices/Alert.h"

#include <QObject>
#include <QTextStream>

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
    ~MonitorService() override;

    // Adds the devices given on the command line to the list (and to the settings file), then the parts of
    // identities given; false, with the reason told, for an identity of a device not listed.
    bool addDevices();
    // Opens the port; polling starts once it is open. A port that will not open ends the program.
    void start();
    void stop();
    // Starts the Network UPS Tools server if asked for; false when it was and listens nowhere.
    bool startNutServer();
    // The same for the metrics server.
    bool startMetricsServer();
    bool startSnmpSubagent();

signals:
    // The program should end with this status.
    void finished(int status);

private:
    void onOpened();
    void search();
    void tell(int priority, const QString &line);
    void tellAlert(const Alert &alert);

    CoreObjects *m_objects;
    const MonitorCommandLine &m_options;
    QTextStream m_err;
    // Lines carry a syslog priority prefix when standard error goes to the journal.
    bool m_journal;
};
