#pragma once

#include <QByteArrayList>
#include <QProcess>
#include <QStringList>

// The project's UPS bus simulator run for one test: started with --log, stopped when destroyed.
class UpsSimulator
{
public:
    explicit UpsSimulator(const QStringList &arguments = {});
    ~UpsSimulator();

    // Starts the process and waits for the ports it prints; false if it did not come up.
    bool start();
    QString port() const { return m_port; }
    // The listeners' port names, when started with --tcp-rtu or --modbus-tcp.
    QString tcpRtuPort() const { return m_tcpRtuPort; }
    QString modbusTcpPort() const { return m_modbusTcpPort; }
    // Ends the process at once, as a pulled adapter would: no clean-up, the port and its --link just vanish.
    void kill();
    // Log lines so far ("rx ..." for requests, "tx ..." for replies).
    QByteArrayList lines();
    int count(const QByteArray &prefix);

private:
    QProcess m_process;
    QStringList m_arguments;
    QString m_port;
    QString m_tcpRtuPort;
    QString m_modbusTcpPort;
    QByteArrayList m_lines;
    QByteArray m_partial;
};
