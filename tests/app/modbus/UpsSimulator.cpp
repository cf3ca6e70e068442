#include "UpsSimulator.h"

#include <QElapsedTimer>

UpsSimulator::UpsSimulator(const QStringList &arguments)
    : m_arguments(arguments)
{
}

UpsSimulator::~UpsSimulator()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void UpsSimulator::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool UpsSimulator::start()
{
    m_process.setProgram(QStringLiteral(UPSSIM_EXECUTABLE));
    m_process.setArguments(QStringList{QStringLiteral("--log")} + m_arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine()) {
        if (timer.hasExpired(10000) || !m_process.waitForReadyRead(1000)) {
            if (m_process.state() == QProcess::NotRunning || timer.hasExpired(10000))
                return false;
        }
    }
    m_port = QString::fromLocal8Bit(m_process.readLine().trimmed());
    return !m_port.isEmpty();
}

QByteArrayList UpsSimulator::lines()
{
    // Takes what the simulator wrote even when no event loop ran since.
    while (m_process.waitForReadyRead(0)) {
    }
    m_partial += m_process.readAllStandardOutput();
    const int end = m_partial.lastIndexOf('\n');
    if (end >= 0) {
        m_lines += m_partial.left(end).split('\n');
        m_partial = m_partial.mid(end + 1);
    }
    return m_lines;
}

int UpsSimulator::count(const QByteArray &prefix)
{
    int found = 0;
    for (const QByteArray &line : lines()) {
        if (line.startsWith(prefix))
            ++found;
    }
    return found;
}
