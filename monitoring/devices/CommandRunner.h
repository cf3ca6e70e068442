#pragma once

#include "records/LogTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>

class ConnectionHub;
class CoreManager;
class DeviceModel;
class MessageHandler;
class QTimer;

// Gives a unit the operator's command and follows it to its outcome: sent, then carried out (the unit's state
// changed as asked), not carried out within the deadline, or refused. Every step is told on the status line and
// logged with the access level it was given at. One command per unit at a time.
class CommandRunner : public QObject
{
    Q_OBJECT

public:
    // Settings: registers of the register map written as one command (see write()).
    enum class Command { InvertorOn, InvertorOff, StartBatteryTest, StopBatteryTest, WorkingMode, Settings };
    Q_ENUM(Command)

    static constexpr int DefaultDeadline = 10000;
    static constexpr int CheckInterval = 1000;

    CommandRunner(ConnectionHub *hub, DeviceModel *deviceModel, CoreManager *coreManager,
                  MessageHandler *messageHandler, QObject *parent = nullptr);
    ~CommandRunner() override;

    void setDeadline(int milliseconds) { m_deadline = milliseconds; }
    int deadline() const { return m_deadline; }
    bool isPending(int address) const { return m_pending.contains(address); }
    // Meaningful only while isPending(address).
    Command pendingCommand(int address) const { return m_pending.value(address).command; }

    // Who asked for a command: the operator at the program's access level, or a network client, named.
    struct Requester
    {
        enum class Via { Program, Nut, ModbusTls, Schedule };
        Via via = Via::Program;
        // The client's user name (a Modbus client's certificate subject) and address, "mon", "127.0.0.1".
        QString user;
        QString peer;
    };
    struct Setting
    {
        unsigned long key = 0;
        // As the key's parameter holds it.
        QVariant value;
    };
    // Told once the unit took the write (true) or it failed (false, with the reason).
    using Written = std::function<void(bool taken, const QString &error)>;

    // Sends the command (value: the test's seconds or the working mode); false, and nothing sent, while the
    // unit has a command pending or is not listed.
    bool run(int address, Command command, int value = 0);
    bool run(int address, Command command, int value, const Requester &requester, const Written &written = {});
    // Writes settings in their order, as one command: carried out (accepted) once the unit took every write.
    bool write(int address, const QVector<Setting> &settings, const Requester &requester, const Written &written = {});

    // "inverter off", "battery test start (30 s)": the command in the words of the status line.
    static QString describe(Command command, int value);

signals:
    void started(int address, CommandRunner::Command command);
    // The unit took the write; what it does about it is told by finished.
    void accepted(int address, CommandRunner::Command command);
    // outcome: one of EventStatus' command outcomes.
    void finished(int address, CommandRunner::Command command, quint8 outcome);

private:
    struct Pending
    {
        Command command = Command::InvertorOn;
        int value = 0;
        bool written = false;
        qint64 deadlineAt = 0;
        Requester requester;
        QVector<Setting> settings;
    };
    struct Traits
    {
        unsigned long key;
        LogEvent event;
        // The key whose value tells whether the unit carried the command out.
        unsigned long evidence;
    };
    static const Traits &traits(Command command);
    static bool carriedOut(const Pending &pending, const QVariant &value);
    bool start(int address, const Pending &pending, const Written &written);
    // Sends the index-th write of the pending command, the next once the unit took it.
    void send(int address, int index, const Written &written);
    void onWritten(int address);
    void onEvidence(int address, const QVariant &value);
    void check();
    void finish(int address, quint8 outcome, const QString &detail = QString());
    void log(int address, const Pending &pending, quint8 outcome);
    // "ups3: ", or "ups3 (NUT user mon at 127.0.0.1): ".
    QString subject(int address, const Pending &pending) const;
    static QString describe(const Pending &pending);

    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    MessageHandler *m_messageHandler;
    QHash<int, Pending> m_pending;
    QTimer *m_checkTimer;
    int m_deadline = DefaultDeadline;
};
