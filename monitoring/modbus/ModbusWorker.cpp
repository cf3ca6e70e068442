#include "modbus/ModbusWorker.h"

#include "async/Token.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusContent.h"
#include "modbus/ModbusLogging.h"
#include "modbus/ModbusReply.h"
#include "modbus/ModbusReplyCollector.h"
#include "modbus/ModbusUtils.h"
#include "modbus/SerialPorts.h"
#include "util/Crc.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <cmath>

namespace {

constexpr int IdleWait = 2000;
// A wedged adapter must not hang the worker: writing may take this long plus the frame's wire time.
constexpr int WriteAllowance = 1000;
// Scheduling and driver delays on top of the reply's own time on the wire.
constexpr int ExchangeMargin = 200;
constexpr int BitsPerCharacter = 10;

int wireTime(int bytes, int baudRate)
{
    return int(std::ceil(bytes * BitsPerCharacter * 1000.0 / baudRate));
}

// Errors after which the port cannot be used any more: the device is gone or refuses us.
bool isPortLoss(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::WriteError:
    case QSerialPort::ReadError:
        return true;
    default:
        return false;
    }
}

} // namespace

ModbusWorker::ModbusWorker() = default;

int ModbusWorker::ExchangeLimit(int baudRate)
{
    return ReplyWait + wireTime(ModbusReplyCollector::LongestReply, baudRate) + ExchangeMargin;
}

int ModbusWorker::FrameGap(int baudRate)
{
    return qMax(2, int(std::ceil(3.5 * BitsPerCharacter * 1000.0 / baudRate)));
}

void ModbusWorker::enqueueCommand(Token *token)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_commands.append(token);
    if (m_portOpen || m_lost)
        m_condition.notify_one();
}

void ModbusWorker::enqueueRequest(Token *token)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_requests.append(token);
    if (m_portOpen)
        m_condition.notify_one();
}

void ModbusWorker::stop()
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_stop = true;
    clearQueue();
    m_condition.notify_one();
}

void ModbusWorker::work()
{
    m_port = new QSerialPort(this);
    m_port->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setParity(QSerialPort::NoParity);

    for (bool running = true; running;) {
        Token *token = nullptr;
        switch (takeNext(&token)) {
        case Next::Stop:
            running = false;
            break;
        case Next::Command:
            runCommand(token);
            break;
        case Next::Request:
            m_current = token;
            processRequest();
            m_current = nullptr;
            break;
        case Next::Reopen:
            reopenLostPort();
            break;
        }
    }

    m_portOpen = false;
    delete m_port;
    m_port = nullptr;
    m_openPort = nullptr;
}

ModbusWorker::Next ModbusWorker::takeNext(Token **token)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    for (;;) {
        if (m_stop)
            return Next::Stop;
        if (!m_commands.isEmpty()) {
            *token = m_commands.takeFirst();
            return Next::Command;
        }
        if (m_portOpen && !m_requests.isEmpty()) {
            *token = m_requests.takeFirst();
            return Next::Request;
        }
        if (m_lost && m_reopenAt.hasExpired())
            return Next::Reopen;
        const qint64 wait = m_lost ? qMin<qint64>(IdleWait, m_reopenAt.remainingTime()) : IdleWait;
        m_condition.wait_for(locker, std::chrono::milliseconds(qMax<qint64>(wait, 1)));
    }
}

void ModbusWorker::runCommand(Token *command)
{
    const ModbusConnectContent content(command);
    if (!content.isValid())
        command->setErrorOccurred(-1, tr("verify connect content"));
    else if (content.command() == ModbusConnectContent::Open)
        openPort(command);
    else if (content.command() == ModbusConnectContent::Close)
        closePort(command);
    else
        command->setErrorOccurred(-1, QStringLiteral("Wrong command"));
}

void ModbusWorker::openPort(Token *token)
{
    const ModbusConnectContent content(token);
    const int type = content.connectionType() & 0xFF;
    if (type != 0) {
        token->setErrorOccurred(-1, tr("Wrong connectionType %1").arg(type));
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
        return;
    }
    m_lost = false;
    if (openDevice(content.connectionString(), content.baudRate())) {
        {
            const std::lock_guard<std::mutex> locker(m_mutex);
            clearQueue();
            m_portOpen = true;
        }
        token->setCompleted();
        return;
    }
    QString message = tr("Can't open %1 (%2), error %3 : %4")
                          .arg(content.connectionString())
                          .arg(content.baudRate())
                          .arg(int(m_port->error()))
                          .arg(m_port->errorString());
    if (m_port->error() == QSerialPort::PermissionError)
        message += QStringLiteral(". ") + SerialPorts::permissionRemedy(content.connectionString());
    token->setErrorOccurred(-1, message);
    const std::lock_guard<std::mutex> locker(m_mutex);
    clearQueue();
}

bool ModbusWorker::openDevice(const QString &name, int baudRate)
{
    // Reopening an open port would otherwise fail on the port object itself.
    if (m_port->isOpen()) {
        m_portOpen = false;
        m_openPort = nullptr;
        m_port->close();
    }
    m_port->clearError();
    m_port->setBaudRate(baudRate, QSerialPort::AllDirections);
    m_port->setPortName(name);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    m_openPort = m_port;
    m_portName = name;
    m_baudRate = baudRate > 0 ? baudRate : 9600;
    m_lineDirty = false;
    return true;
}

void ModbusWorker::closePort(Token *token)
{
    m_lost = false;
    m_portOpen = false;
    if (m_openPort)
        m_openPort->close();
    m_openPort = nullptr;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
    }
    token->setCompleted();
}

void ModbusWorker::reopenLostPort()
{
    if (!openDevice(m_portName, m_baudRate)) {
        m_port->clearError();
        m_reopenAt.setRemainingTime(ReopenInterval);
        return;
    }
    // Whatever the line held while it was away belongs to no request of ours.
    m_lineDirty = true;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
        m_lost = false;
        m_portOpen = true;
    }
    qCDebug(lcModbus, "port %s opened again", qPrintable(m_portName));
    emit portRestored();
}

bool ModbusWorker::checkPort()
{
    const QSerialPort::SerialPortError error = m_openPort->error();
    if (!isPortLoss(error)) {
        if (error != QSerialPort::NoError)
            m_openPort->clearError();
        return true;
    }
    const QString reason = m_openPort->errorString();
    qCDebug(lcModbus, "port %s lost: %s", qPrintable(m_portName), qPrintable(reason));
    m_portOpen = false;
    m_openPort->close();
    m_openPort->clearError();
    m_openPort = nullptr;
    m_lost = true;
    m_reopenAt.setRemainingTime(ReopenInterval);
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
    }
    emit portLost(reason);
    return false;
}

void ModbusWorker::clearQueue()
{
    for (Token *token : qAsConst(m_requests))
        token->setErrorOccurred(-1, QStringLiteral("clear queue"));
    m_requests.clear();
}

void ModbusWorker::processRequest()
{
    if (!m_current)
        return;
    if (!m_openPort || !m_portOpen) {
        finishCurrent(QStringLiteral("expired token"));
        return;
    }
    const ModbusContent content(m_current);
    const QByteArray unit = content.dataUnit();
    if (unit.isEmpty()) {
        m_current->setCompleted();
        return;
    }
    if ((content.connectionType() & 0xFF) != 0) {
        finishCurrent(tr("Wrong connection type"));
        return;
    }

    const QByteArray frame = unit + Crc::Calculate(unit, LowByteFirst);
    qCDebug(lcModbus, ">> %02x %02x %02x %02x %02x %02x", ModbusUtils::byteAt(unit, 0), ModbusUtils::byteAt(unit, 1),
            ModbusUtils::byteAt(unit, 2), ModbusUtils::byteAt(unit, 3), ModbusUtils::byteAt(unit, 4),
            ModbusUtils::byteAt(unit, 5));

    // Anything that arrived between exchanges cannot answer this request.
    if (m_lineDirty)
        drainLine();
    m_openPort->readAll();
    m_openPort->clear(QSerialPort::Input);

    const bool written = m_openPort->write(frame) == frame.size()
                         && (m_openPort->waitForBytesWritten(WriteAllowance + wireTime(frame.size(), m_baudRate))
                             || m_openPort->bytesToWrite() == 0);
    if (!written) {
        m_lineDirty = true;
        if (checkPort())
            m_openPort->clear(QSerialPort::Output);
        finishCurrent(tr("Expired on write into device"));
        return;
    }

    Collected collected;
    const QByteArray reply = collectReply(frame, &collected);
    if (collected != Collected::Reply) {
        m_lineDirty = true;
        checkPort();
        finishCurrent(tr("Expired on waiting answer from device"));
        return;
    }
    handleReply(frame, reply);
    if (m_openPort)
        checkPort();
}

QByteArray ModbusWorker::collectReply(const QByteArray &request, Collected *collected)
{
    ModbusReplyCollector collector(request);
    // However the line behaves (a reply trickling in, bytes without end), the exchange ends by then.
    const QDeadlineTimer deadline(ExchangeLimit(m_baudRate));
    QByteArray chunk(ModbusReplyCollector::LongestReply, '\0');
    bool anything = false;
    for (;;) {
        // Bytes still buffered after a realignment are taken without waiting.
        while (!collector.isComplete() && m_openPort->bytesAvailable() > 0) {
            const qint64 read = m_openPort->read(chunk.data(), collector.wanted());
            if (read <= 0)
                break;
            anything = true;
            collector.append(QByteArray::fromRawData(chunk.constData(), int(read)));
        }
        if (collector.isComplete())
            break;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            *collected = Collected::Overdue;
            return {};
        }
        if (collector.isLengthKnown()) {
            // The rest of the reply, as its header announced it, cannot be in before its wire time: one wake-up
            // for it rather than one a byte, two milliseconds short so that the exchange ends no later.
            const qint64 nap = qMin<qint64>(wireTime(collector.wanted(), m_baudRate) - 2, left);
            if (nap > 0)
                QThread::msleep(static_cast<unsigned long>(nap));
        }
        if (!m_openPort->waitForReadyRead(int(qMin<qint64>(ReplyWait, left)))) {
            if (m_openPort->error() != QSerialPort::NoError && m_openPort->error() != QSerialPort::TimeoutError) {
                *collected = Collected::Nothing;
                return {};
            }
            if (left < ReplyWait) {
                *collected = Collected::Overdue;
                return {};
            }
            break;
        }
    }
    if (!anything) {
        *collected = Collected::Nothing;
        return {};
    }
    // A second frame or noise behind this one must not reach the next exchange.
    if (collector.hasSurplus() || m_openPort->bytesAvailable() > 0)
        m_lineDirty = true;
    *collected = Collected::Reply;
    const QByteArray reply = collector.reply();
    qCDebug(lcModbus, "%02x %02x %02x %02x", ModbusUtils::byteAt(reply, 0), ModbusUtils::byteAt(reply, 1),
            ModbusUtils::byteAt(reply, 2), ModbusUtils::byteAt(reply, 3));
    return reply;
}

void ModbusWorker::drainLine()
{
    // Until the line has been quiet for a frame gap; a line that never falls quiet is left after one more
    // reply wait.
    const int gap = FrameGap(m_baudRate);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        m_openPort->readAll();
        const qint64 left = ReplyWait - elapsed.elapsed();
        if (left <= 0 || !m_openPort->waitForReadyRead(int(qMin<qint64>(gap, left))))
            break;
    }
    m_lineDirty = false;
}

void ModbusWorker::handleReply(const QByteArray &request, const QByteArray &reply)
{
    const ModbusReply evaluation = ModbusReply::Evaluate(request, reply);
    if (evaluation.isSuccess()) {
        m_current->setCompleted(evaluation.data());
        return;
    }
    // Whatever this was, the device's own reply may still be on its way.
    m_lineDirty = true;
    if (evaluation.status() == ModbusReply::ChecksumError)
        m_current->setDebugReceived(evaluation.errorMessage());
    m_current->setErrorOccurred(-1, evaluation.errorMessage());
}

void ModbusWorker::finishCurrent(const QString &error)
{
    m_current->setErrorOccurred(-1, error);
}
