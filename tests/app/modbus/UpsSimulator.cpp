#include "UpsSimulator.h"

#include <QElapsedTimer>
#include <QFile>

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
    // The link goes with the port, as udev's do with a pulled adapter's node; left behind, it would lead to the
    // next pseudo-terminal given that number, another test's.
    const int link = m_arguments.indexOf(QStringLiteral("--link"));
    if (link >= 0 && link + 1 < m_arguments.size())
        QFile::remove(m_arguments.at(link + 1));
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
    // The pseudo-terminal first, then a line for each listener asked for.
    const int expected = 1 + int(m_arguments.contains(QStringLiteral("--tcp-rtu")))
                         + int(m_arguments.contains(QStringLiteral("--modbus-tcp")));
    QStringList names;
    while (names.size() < expected) {
        if (m_process.canReadLine()) {
            names << QString::fromLocal8Bit(m_process.readLine().trimmed());
            continue;
        }
        if (timer.hasExpired(10000) || !m_process.waitForReadyRead(1000)) {
            if (m_process.state() == QProcess::NotRunning || timer.hasExpired(10000))
                return false;
        }
    }
    m_port = names.takeFirst();
    for (const QString &name : qAsConst(names)) {
        if (name.startsWith(QLatin1String("tcp://")))
            m_tcpRtuPort = name;
        else if (name.startsWith(QLatin1String("modbus-tcp://")))
            m_modbusTcpPort = name;
    }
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
