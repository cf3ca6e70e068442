/*
 * Runs a loop that serves one token per turn, commands before requests. Commands are carried out
 * inside takeNext with the mutex held, while a request is handed over in m_current and processed
 * without it, so that others can queue during the slow serial exchange. Opening, closing and
 * stopping all fail the requests still waiting.
 */
#include "modbus/ModbusWorker.h"

#include "async/Token.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusContent.h"
#include "modbus/ModbusLogging.h"
#include "modbus/ModbusReply.h"
#include "modbus/ModbusReplyCollector.h"
#include "modbus/ModbusUtils.h"
#include "util/Crc.h"

#include <QSerialPort>

namespace {

constexpr int IdleWait = 2000;
// A wedged adapter must not hang the worker: writing may take this long plus the frame's wire time.
constexpr int WriteAllowance = 1000;

} // namespace

ModbusWorker::ModbusWorker() = default;

void ModbusWorker::enqueueCommand(Token *token)
{
    QMutexLocker locker(&m_mutex);
    m_commands.append(token);
    if (m_portOpen)
        m_condition.wakeOne();
}

void ModbusWorker::enqueueRequest(Token *token)
{
    QMutexLocker locker(&m_mutex);
    m_requests.append(token);
    if (m_portOpen)
        m_condition.wakeOne();
}

void ModbusWorker::stop()
{
    QMutexLocker locker(&m_mutex);
    m_stop = true;
    clearQueue();
    m_condition.wakeOne();
}

void ModbusWorker::work()
{
    // Created here and not in the constructor, because a serial port has to be used in the thread
    // it lives in; it is deleted below before the loop's thread leaves.
    m_port = new QSerialPort(this);
    m_port->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setParity(QSerialPort::NoParity);

    for (;;) {
        takeNext();
        {
            QMutexLocker locker(&m_mutex);
            if (m_stop)
                break;
        }
        processRequest();
    }

    delete m_port;
    m_port = nullptr;
    m_openPort = nullptr;
}

// Leaves a request in m_current, or null after a command, a stop or a wake-up with nothing queued;
// processRequest then returns at once. The mutex is held throughout except while waiting, so
// enqueueing blocks while a port is being opened.
void ModbusWorker::takeNext()
{
    QMutexLocker locker(&m_mutex);
    m_current = nullptr;
    if (m_commands.isEmpty()) {
        for (;;) {
            if (m_portOpen && !m_requests.isEmpty())
                break;
            if (m_stop)
                return;
            // The wait releases the mutex, so the queues and m_stop may have changed by the time
            // it returns and are looked at again below.
            if (m_condition.wait(&m_mutex, IdleWait))
                break;
            if (!m_commands.isEmpty())
                break;
        }
    }
    if (m_stop)
        return;
    if (m_commands.isEmpty()) {
        if (!m_requests.isEmpty())
            m_current = m_requests.takeFirst();
        return;
    }

    Token *command = m_commands.takeFirst();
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
        clearQueue();
        return;
    }
    // Reopening an open port would otherwise fail on the port object itself.
    if (m_port->isOpen()) {
        // Cleared before the port is closed, since isPortOpen reads it without the lock.
        m_portOpen = false;
        m_openPort = nullptr;
        m_port->close();
    }
    m_port->setBaudRate(content.baudRate(), QSerialPort::AllDirections);
    m_port->setPortName(content.connectionString());
    if (m_port->open(QIODevice::ReadWrite)) {
        m_openPort = m_port;
        // Kept above zero because processRequest divides by it.
        m_baudRate = content.baudRate() > 0 ? content.baudRate() : 9600;
        // Requests queued before this opening are failed, not sent to the newly opened port.
        clearQueue();
        m_portOpen = true;
        token->setCompleted();
    } else {
        token->setErrorOccurred(-1, tr("Can't open %1 (%2), error %3 : %4")
                                        .arg(content.connectionString())
                                        .arg(content.baudRate())
                                        .arg(int(m_port->error()))
                                        .arg(m_port->errorString()));
        clearQueue();
    }
}

void ModbusWorker::closePort(Token *token)
{
    m_portOpen = false;
    if (m_openPort)
        m_openPort->close();
    m_openPort = nullptr;
    clearQueue();
    token->setCompleted();
}

// The caller must hold m_mutex. It is not recursive, so locking it again here would deadlock.
// Commands stay queued.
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
    // Nothing to send counts as success, without touching the port.
    if (unit.isEmpty()) {
        m_current->setCompleted();
        m_current = nullptr;
        return;
    }
    if ((content.connectionType() & 0xFF) != 0) {
        finishCurrent(tr("Wrong connection type"));
        return;
    }

    const QByteArray frame = unit + Crc::Calculate(unit, LowByteFirst);
    qCDebug(lcModbus, ">> %02x %02x %02x %02x %02x %02x", ModbusUtils::byteAt(unit, 0), ModbusUtils::byteAt(unit, 1),
            ModbusUtils::byteAt(unit, 2), ModbusUtils::byteAt(unit, 3), ModbusUtils::byteAt(unit, 4), ModbusUtils::byteAt(unit, 5));

    // Anything that arrived between exchanges cannot answer this request: a late reply to an earlier
    // request would otherwise be taken for this one's.
    m_openPort->readAll();
    m_openPort->clear(QSerialPort::Input);

    // Milliseconds on the wire at 10 bits per byte (start, eight data, stop), rounded up: 8 bytes
    // at 9600 baud give 8 + 1 = 9, so the write may take 1009.
    const int wireTime = frame.size() * 10 * 1000 / m_baudRate + 1;
    m_openPort->write(frame);
    // The wait also returns false when there was nothing left to write, so only bytes still
    // pending make it a failure.
    if (!m_openPort->waitForBytesWritten(WriteAllowance + wireTime) && m_openPort->bytesToWrite() > 0) {
        m_openPort->clear(QSerialPort::Output);
        finishCurrent(tr("Expired on write into device"));
        return;
    }
    // The reply may have begun to arrive during the write; waiting only for new data could then
    // time out with bytes already at hand.
    if (m_openPort->bytesAvailable() == 0 && !m_openPort->waitForReadyRead(m_replyWait)) {
        finishCurrent(tr("Expired on waiting answer from device"));
        return;
    }
    handleReply(frame, collectReply(frame));
    m_current = nullptr;
}

// Ends when the collector is complete, a read fails or the line stays silent for m_replyWait. An
// incomplete reply is returned as well, leaving the verdict to ModbusReply::Evaluate.
QByteArray ModbusWorker::collectReply(const QByteArray &request)
{
    ModbusReplyCollector collector(request);
    QByteArray chunk(m_longestReply, '\0');
    for (;;) {
        if (m_openPort->bytesAvailable() > 0) {
            // Reading no more than wanted() keeps the collector from cutting off bytes; chunk must
            // be at least that large.
            const qint64 read = m_openPort->read(chunk.data(), collector.wanted());
            if (read < 0)
                break;
            // Wraps chunk without copying, which is enough because append copies the bytes before
            // the next read overwrites them.
            collector.append(QByteArray::fromRawData(chunk.constData(), int(read)));
            if (collector.isComplete())
                break;
            // Bytes still buffered after a realignment are taken without waiting.
            if (m_openPort->bytesAvailable() > 0)
                continue;
        }
        // The time starts anew with each piece, so it limits the gap between pieces and not the
        // whole reply.
        if (!m_openPort->waitForReadyRead(m_replyWait))
            break;
    }
    const QByteArray reply = collector.reply();
    qCDebug(lcModbus, "%02x %02x %02x %02x", ModbusUtils::byteAt(reply, 0), ModbusUtils::byteAt(reply, 1),
            ModbusUtils::byteAt(reply, 2), ModbusUtils::byteAt(reply, 3));
    return reply;
}

void ModbusWorker::handleReply(const QByteArray &request, const QByteArray &reply)
{
    const ModbusReply evaluation = ModbusReply::Evaluate(request, reply);
    if (evaluation.isSuccess()) {
        m_current->setCompleted(evaluation.data());
        return;
    }
    // A checksum error is reported twice, first as debug text and then as the error.
    if (evaluation.status() == ModbusReply::ChecksumError)
        m_current->setDebugReceived(evaluation.errorMessage());
    m_current->setErrorOccurred(-1, evaluation.errorMessage());
}

void ModbusWorker::finishCurrent(const QString &error)
{
    m_current->setErrorOccurred(-1, error);
    m_current = nullptr;
}
