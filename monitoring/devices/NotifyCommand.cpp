#include "devices/NotifyCommand.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QVariant>

NotifyCommand::NotifyCommand(QObject *parent)
    : QObject(parent)
{
}

NotifyCommand::~NotifyCommand()
{
    // A command still running when the program ends is not waited for.
    for (QProcess *process : findChildren<QProcess *>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

QStringList NotifyCommand::Split(const QString &commandLine, bool *complete)
{
    // The POSIX shell's quoting, without anything it would expand: '...' as it is, "..." with \ before
    // " \ $ ` and a newline, \ outside quotes for the next character.
    QStringList words;
    QString word;
    bool inWord = false;
    enum { Plain, Single, Double } quote = Plain;
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (quote == Single) {
            if (c == QLatin1Char('\''))
                quote = Plain;
            else
                word += c;
        } else if (quote == Double) {
            if (c == QLatin1Char('"')) {
                quote = Plain;
            } else if (c == QLatin1Char('\\') && i + 1 < commandLine.size()
                       && QStringLiteral("\"\\$`\n").contains(commandLine.at(i + 1))) {
                word += commandLine.at(++i);
            } else {
                word += c;
            }
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == QLatin1Char('\''))
                quote = Single;
            else if (c == QLatin1Char('"'))
                quote = Double;
            else if (c == QLatin1Char('\\') && i + 1 < commandLine.size())
                word += commandLine.at(++i);
            else
                word += c;
        }
    }
    if (inWord)
        words << word;
    *complete = quote == Plain;
    return words;
}

QStringList NotifyCommand::Parse(const QString &commandLine, QString *error)
{
    bool complete = false;
    const QStringList command = Split(commandLine, &complete);
    if (!complete) {
        *error = tr("Notify command \"%1\" has a quote that is not closed; it is not run").arg(commandLine);
        return {};
    }
    if (command.isEmpty()) {
        *error = tr("Notify command \"%1\" is empty").arg(commandLine);
        return {};
    }
    const QFileInfo program(command.first());
    if (!program.isAbsolute()) {
        *error = tr("Notify command \"%1\" is not an absolute path; it is not run").arg(command.first());
        return {};
    }
    if (!program.isFile() || !program.isExecutable()) {
        *error = tr("Notify command \"%1\" is not an executable file; it is not run").arg(command.first());
        return {};
    }
    return command;
}

bool NotifyCommand::setCommand(const QString &commandLine, QString *error)
{
    m_command.clear();
    m_failureTold = false;
    if (commandLine.trimmed().isEmpty())
        return true;
    m_command = Parse(commandLine, error);
    return !m_command.isEmpty();
}

void NotifyCommand::run(const Alert &alert)
{
    if (!isEnabled())
        return;
    if (m_running < MaxRunning) {
        start(alert);
        return;
    }
    if (m_waiting.size() < MaxWaiting) {
        m_waiting.enqueue(alert);
        return;
    }
    if (!m_overflowTold) {
        m_overflowTold = true;
        emit failed(tr("Notify command %1 is too slow: alerts were not passed to it").arg(program()));
    }
}

void NotifyCommand::start(const Alert &alert)
{
    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_EVENT"), alert.event);
    environment.insert(QStringLiteral("VANTREL_SEVERITY"), Alert::severityName(alert.severity));
    environment.insert(QStringLiteral("VANTREL_DEVICE_ADDRESS"), QString::number(alert.address));
    environment.insert(QStringLiteral("VANTREL_DEVICE_NAME"), alert.deviceName);
    environment.insert(QStringLiteral("VANTREL_UPS"), alert.unit);
    environment.insert(QStringLiteral("VANTREL_BUS"), alert.bus);
    environment.insert(QStringLiteral("VANTREL_MESSAGE"), alert.message);
    environment.insert(QStringLiteral("VANTREL_TIME"),
                       alert.time.toOffsetFromUtc(alert.time.offsetFromUtc()).toString(Qt::ISODate));
    // "1" while a planned battery test runs on the unit: a script need not page anyone for it.
    environment.insert(QStringLiteral("VANTREL_PLANNED_TEST"), alert.plannedTest ? QStringLiteral("1") : QStringLiteral("0"));
    process->setProcessEnvironment(environment);
    process->setProgram(m_command.first());
    process->setArguments(m_command.mid(1));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What the command says about its own trouble goes where ours does.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [process] {
        process->setProperty("overdue", true);
        process->kill();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onEnded(process, tr("it could not be started: %1").arg(process->errorString()));
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int code, QProcess::ExitStatus status) {
                if (process->property("overdue").toBool())
                    onEnded(process, tr("it did not end in %n second(s) and was stopped", nullptr, m_timeLimit / 1000));
                else if (status == QProcess::CrashExit)
                    onEnded(process, tr("it crashed"));
                else if (code != 0)
                    onEnded(process, tr("it exited with status %1").arg(code));
                else
                    onEnded(process, QString());
            });
    ++m_running;
    limit->start(m_timeLimit);
    process->start();
}

void NotifyCommand::onEnded(QProcess *process, const QString &failure)
{
    if (process->property("ended").toBool())
        return;
    process->setProperty("ended", true);
    process->deleteLater();
    --m_running;
    report(failure);
    if (!m_waiting.isEmpty())
        start(m_waiting.dequeue());
    emit runEnded();
}

void NotifyCommand::report(const QString &failure)
{
    if (failure.isEmpty()) {
        m_failureTold = false;
        m_overflowTold = false;
        return;
    }
    if (m_failureTold)
        return;
    m_failureTold = true;
    emit failed(tr("Notify command %1 failed: %2").arg(program(), failure));
}
