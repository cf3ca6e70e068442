#pragma once

#include "MirroxCoreGlobal.h"
#include "snmp/SnmpObjects.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// An AgentX subagent of the system's SNMP agent (net-snmp's): it serves one subtree in each of several SNMP
// contexts, read-only, and sends notifications through the master agent, which does the network, the SNMP
// versions, communities and users.
//
// net-snmp keeps its state in globals and is not thread-safe, so every call into it is made on one thread of
// the subagent's own; the owner's thread only hands over new objects and notifications under a mutex, and never
// waits for the master agent. A master that is not there or goes away is tried again every pingInterval() seconds.
// One subagent per process.
class MIRROXCORE_EXPORT SnmpSubagent : public QObject
{
    Q_OBJECT

public:
    using Oid = SnmpObjects::Oid;
    using Contexts = std::map<QByteArray, std::shared_ptr<const SnmpObjects>>;

    struct Notification
    {
        QByteArray context;
        Oid trap;
        std::vector<std::pair<Oid, SnmpObjects::Value>> bindings;
    };

    // Seconds between attempts to reach a master agent that is not there, unless set otherwise.
    static constexpr int PingInterval = 5;
    static constexpr int MinPingInterval = 1;
    static constexpr int MaxPingInterval = 300;
    // Notifications waiting for the subagent's thread; beyond this the oldest are dropped.
    static constexpr int MaxQueuedNotifications = 256;
    // The longest the thread waits for the master before it looks at what was handed over.
    static constexpr int LoopInterval = 100;

    // name: what the subagent calls itself to net-snmp (its configuration files are "<name>.conf").
    SnmpSubagent(const QByteArray &name, const Oid &root, QObject *parent = nullptr);
    // With more subtrees served in every context beside root (the system group, for managers that read it first
    // to add a device); the contexts' objects hold theirs too.
    SnmpSubagent(const QByteArray &name, const Oid &root, const std::vector<Oid> &moreRoots, QObject *parent = nullptr);

    // sysUpTime.0, whose value is answered from uptime (hundredths of a second, called on the subagent's thread)
    // when the objects hold it: the time base of the objects' time stamps. Before start().
    static const Oid &SysUpTime();
    void setUptime(const std::function<long long()> &uptime) { m_uptime = uptime; }
    ~SnmpSubagent() override;

    // Starts the thread and connects to the master agent's AgentX socket (net-snmp's default when empty). False
    // with the reason when this process already ran a subagent.
    bool start(const QString &socket, QString *error);
    // Closes the session with the master; within LoopInterval.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // From the next start(); bounded to MinPingInterval..MaxPingInterval.
    void setPingInterval(int seconds);
    int pingInterval() const { return m_pingInterval; }
    bool isConnected() const { return m_connected.load(); }
    QString socket() const { return m_socket; }

    // What each context serves from now on; a context not named any more is unregistered.
    void setContexts(const Contexts &contexts);
    // Sent through the master agent when connected; dropped otherwise, as a network card does.
    void notify(const Notification &notification);
    quint64 notificationsSent() const { return m_sent.load(); }

signals:
    // Told once after the first attempt, then at each change.
    void connectionChanged(bool connected);
    // The master refused these contexts: another subagent registered them first (two services naming their
    // units alike). They are asked for again every pingInterval() seconds while served here...
    void registrationsRefused(const QList<QByteArray> &contexts);
    // ... and these were had at last, the other registration gone.
    void registrationsTaken(const QList<QByteArray> &contexts);

private:
    class Worker;
    void run();
    void tellRegistrations(const std::vector<QByteArray> &refused, const std::vector<QByteArray> &taken);

    const QByteArray m_name;
    const Oid m_root;
    const std::vector<Oid> m_moreRoots;
    std::function<long long()> m_uptime;
    QString m_socket;
    int m_pingInterval = PingInterval;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_connected{false};
    std::atomic<quint64> m_sent{0};

    std::mutex m_mutex;
    Contexts m_contexts;
    bool m_contextsChanged = false;
    std::deque<Notification> m_notifications;
};
