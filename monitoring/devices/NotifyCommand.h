#pragma once

#include "devices/Alert.h"

#include <QObject>
#include <QQueue>
#include <QStringList>

class QProcess;

// The operator's command, run for each alert without a shell, with the alert in its environment
// (VANTREL_EVENT, VANTREL_SEVERITY, VANTREL_DEVICE_ADDRESS, VANTREL_DEVICE_NAME, VANTREL_MESSAGE, VANTREL_TIME).
// Runs never block the caller: a few at a time, the rest wait in a bounded queue, and each is killed after
// timeLimit(). A failure is reported once, and again only after a run has worked.
class NotifyCommand : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeLimit = 30000;
    static constexpr int MaxRunning = 4;
    static constexpr int MaxWaiting = 64;

    explicit NotifyCommand(QObject *parent = nullptr);
    ~NotifyCommand() override;

    // Splits a command line as a shell would quote it, without running one; the program must be an absolute
    // path to an executable file. Empty with the reason in error otherwise.
    static QStringList Parse(const QString &commandLine, QString *error);
    // The words of a command line as a shell would quote them; complete is false for an unclosed quote.
    static QStringList Split(const QString &commandLine, bool *complete);

    // Takes a command line checked by Parse(); an empty one turns the command off. False with the reason when
    // it cannot be used (the command is off then).
    bool setCommand(const QString &commandLine, QString *error);
    bool isEnabled() const { return !m_command.isEmpty(); }
    QString program() const { return m_command.value(0); }
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }
    int runningCount() const { return m_running; }

    void run(const Alert &alert);

signals:
    void failed(const QString &message);
    // A run ended, whatever its outcome.
    void runEnded();

private:
    void start(const Alert &alert);
    void onEnded(QProcess *process, const QString &failure);
    void report(const QString &failure);

    QStringList m_command;
    int m_timeLimit = DefaultTimeLimit;
    int m_running = 0;
    QQueue<Alert> m_waiting;
    bool m_failureTold = false;
    bool m_overflowTold = false;
};
