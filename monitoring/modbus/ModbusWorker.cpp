#include "modbus/ModbusWorker.h"

#include "modbus/ExchangeFailure.h"
#include "modbus/ExchangeTimes.h"

#include "async/Token.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusContent.h"
#include "modbus/ModbusLogging.h"
#include "modbus/ModbusReply.h"
#include "modbus/ModbusReplyCollector.h"
#include "modbus/ModbusTcpFraming.h"
#include "modbus/ModbusUtils.h"
#include "modbus/SerialPorts.h"
#include "util/Crc.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <cmath>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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

// A peer that vanished without closing (a gateway powered off, a cable cut) is found by the system within
// about half a minute even while no request is under way.
void EnableKeepAlive(QAbstractSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0)
        return;
    const int idle = 10;
    const int interval = 5;
    const int count = 3;
    setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

} // namespace

ModbusWorker::ModbusWorker(ExchangeTimes *times, const std::atomic<int> *reopenInterval)
    : m_times(times)
    , m_reopenInterval(reopenInterval)
{
}

int ModbusWorker::ExchangeLimit(int baudRate, int replyWait)
{
    return replyWait + wireTime(ModbusReplyCollector::LongestReply, baudRate) + ExchangeMargin;
}

int ModbusWorker::SilenceLimit(int replyWait, int retries)
{
    // At the slowest baud rate a network bus can mean behind a gateway.
    return (retries + 2) * ExchangeLimit(9600, replyWait);
}

int ModbusWorker::FrameGap(int baudRate)
{
    return qMax(2, int(std::ceil(3.5 * BitsPerCharacter * 1000.0 / baudRate)));
}

void ModbusWorker::enqueueCommand(Token *token)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_commands.append(token);
    // Woken whatever the port's state: an open asked for while none is open waited for the idle wait's end.
    m_condition.notify_one();
}

void ModbusWorker::enqueueRequest(Token *token)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_requests.append(token);
    if (m_portOpen)
        m_condition.notify_one();
}

void ModbusWorker::setTlsClient(const QSslConfiguration &configuration, const QString &problem)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_tlsClient = std::make_unique<QSslConfiguration>(configuration);
    m_tlsProblem = problem;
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
    m_serial = new QSerialPort(this);
    m_serial->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    m_serial->setParity(QSerialPort::NoParity);
    // A plain socket unless a port asks for TLS: the TLS library is not started for nothing.
    m_socket = new QTcpSocket(this);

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
    closeDevice();
    delete m_serial;
    delete m_socket;
    m_serial = nullptr;
    m_socket = nullptr;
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
    const BusAddress address = BusAddress::Parse(content.connectionString());
    QString error;
    if (type != 0)
        error = tr("Wrong connectionType %1").arg(type);
    else if (!address.isValid())
        error = address.errorString();
    if (!error.isEmpty()) {
        token->setErrorOccurred(-1, error);
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
        return;
    }
    m_lost = false;
    m_silenced = false;
    m_toldLost = false;
    m_timing = content.timing();
    if (openDevice(address, content.baudRate(), &error)) {
        {
            const std::lock_guard<std::mutex> locker(m_mutex);
            clearQueue();
            m_portOpen = true;
        }
        token->setCompleted();
        return;
    }
    token->setErrorOccurred(-1, error);
    const std::lock_guard<std::mutex> locker(m_mutex);
    clearQueue();
}

bool ModbusWorker::openDevice(const BusAddress &address, int baudRate, QString *error)
{
    // Reopening an open port would otherwise fail on the port object itself.
    m_portOpen = false;
    closeDevice();
    const auto failure = [&](int code, const QString &reason) {
        return tr("Can't open %1 (%2), error %3 : %4").arg(address.portName()).arg(baudRate).arg(code).arg(reason);
    };
    if (address.kind() == BusAddress::Kind::Serial) {
        m_serial->clearError();
        m_serial->setBaudRate(baudRate, QSerialPort::AllDirections);
        m_serial->setPortName(address.portName());
        if (!m_serial->open(QIODevice::ReadWrite)) {
            *error = failure(int(m_serial->error()), m_serial->errorString());
            if (m_serial->error() == QSerialPort::PermissionError)
                *error += QStringLiteral(". ") + SerialPorts::permissionRemedy(address.portName());
            m_serial->clearError();
            return false;
        }
        m_device = m_serial;
    } else {
        const bool tls = address.kind() == BusAddress::Kind::ModbusTls;
        if (tls) {
            QSslConfiguration configuration;
            QString problem;
            {
                const std::lock_guard<std::mutex> locker(m_mutex);
                if (m_tlsClient)
                    configuration = *m_tlsClient;
                problem = m_tlsProblem;
            }
            // Never in the clear in TLS's place.
            if (!problem.isEmpty() || configuration.localCertificate().isNull()) {
                *error = failure(0, problem.isEmpty() ? tr("a client certificate is needed: set Certificate, Key "
                                                           "and CaCertificates in the settings' ModbusTls group")
                                                      : problem);
                return false;
            }
            replaceSocket(true);
            auto *secure = static_cast<QSslSocket *>(m_socket);
            secure->setSslConfiguration(configuration);
            secure->setPeerVerifyName(address.host());
        } else {
            replaceSocket(false);
        }
        auto *secure = tls ? static_cast<QSslSocket *>(m_socket) : nullptr;
        // The host name is looked up here, in the worker's thread, never in the one of the window.
        if (secure)
            secure->connectToHostEncrypted(address.host(), address.port());
        else
            m_socket->connectToHost(address.host(), address.port());
        if (!m_socket->waitForConnected(ConnectTimeout) || (secure && !secure->waitForEncrypted(ConnectTimeout))) {
            const QList<QSslError> refused = secure ? secure->sslHandshakeErrors() : QList<QSslError>();
            *error = failure(int(m_socket->error()),
                             refused.isEmpty() ? m_socket->errorString() : refused.first().errorString());
            m_socket->abort();
            return false;
        }
        // Requests are single small frames: sent at once, not gathered.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        EnableKeepAlive(m_socket);
        m_device = m_socket;
    }
    m_address = address;
    m_baudRate = baudRate > 0 ? baudRate : 9600;
    m_replyWait = m_timing.replyWaitFor(address.isNetwork());
    m_sinceExchange.invalidate();
    m_lineDirty = false;
    m_silentSince.invalidate();
    return true;
}

void ModbusWorker::replaceSocket(bool tls)
{
    if (bool(qobject_cast<QSslSocket *>(m_socket)) == tls)
        return;
    delete m_socket;
    m_socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
}

void ModbusWorker::closeDevice()
{
    if (m_device == m_serial && m_serial)
        m_serial->close();
    else if (m_device == m_socket && m_socket)
        m_socket->abort();
    m_device = nullptr;
}

void ModbusWorker::closePort(Token *token)
{
    m_lost = false;
    m_silenced = false;
    m_toldLost = false;
    m_portOpen = false;
    closeDevice();
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
    }
    token->setCompleted();
}

void ModbusWorker::reopenLostPort()
{
    QString error;
    if (!openDevice(m_address, m_baudRate, &error)) {
        m_reopenAt.setRemainingTime(reopenInterval());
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
    qCDebug(lcModbus, "port %s opened again", qPrintable(m_address.portName()));
    if (m_silenced)
        return;
    m_toldLost = false;
    emit portRestored();
}

bool ModbusWorker::checkPort()
{
    if (!m_device)
        return false;
    QString reason;
    if (m_device == m_serial) {
        const QSerialPort::SerialPortError error = m_serial->error();
        if (!isPortLoss(error)) {
            if (error != QSerialPort::NoError)
                m_serial->clearError();
            return true;
        }
        reason = m_serial->errorString();
        m_serial->clearError();
    } else {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            return true;
        reason = m_socket->errorString();
    }
    loseConnection(reason);
    return false;
}

void ModbusWorker::loseConnection(const QString &reason)
{
    qCDebug(lcModbus, "port %s lost: %s", qPrintable(m_address.portName()), qPrintable(reason));
    m_portOpen = false;
    closeDevice();
    m_lost = true;
    m_reopenAt.setRemainingTime(reopenInterval());
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        clearQueue();
    }
    // Told once for as long as the bus stays away, however often it is tried again meanwhile.
    if (m_toldLost)
        return;
    m_toldLost = true;
    emit portLost(reason);
}

bool ModbusWorker::dropIfSilent()
{
    if (!m_device || m_device != m_socket || !m_silentSince.isValid())
        return false;
    const qint64 silent = m_silentSince.elapsed();
    if (silent < SilenceLimit(m_replyWait, m_timing.retries()))
        return false;
    m_silenced = true;
    loseConnection(tr("nothing heard from %1 for %2 s").arg(m_address.portName()).arg(silent / 1000));
    return true;
}

void ModbusWorker::heard()
{
    m_silentSince.invalidate();
    if (!m_silenced)
        return;
    m_silenced = false;
    if (m_toldLost) {
        m_toldLost = false;
        emit portRestored();
    }
}

void ModbusWorker::clearQueue()
{
    for (Token *token : qAsConst(m_requests))
        Fail(token, QStringLiteral("clear queue"), ExchangeFailure::NotConnected);
    m_requests.clear();
}

void ModbusWorker::processRequest()
{
    if (!m_current)
        return;
    if (!m_device || !m_portOpen) {
        finishCurrent(QStringLiteral("expired token"), ExchangeFailure::NotConnected);
        return;
    }
    const ModbusContent content(m_current);
    const QByteArray unit = content.dataUnit();
    if (unit.isEmpty()) {
        m_current->setCompleted();
        return;
    }
    if ((content.connectionType() & 0xFF) != 0) {
        finishCurrent(tr("Wrong connection type"), ExchangeFailure::Other);
        return;
    }
    // A write or command is never repeated behind the operator's back: it may have been carried out.
    const bool read = ModbusUtils::byteAt(unit, 1) != ModbusUtils::WriteSingleRegister;
    const int tries = read ? 1 + m_timing.retries() : 1;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        const bool ended = exchange(unit, attempt == tries);
        if (!ended && dropIfSilent()) {
            finishCurrent(tr("Expired on waiting answer from device"), ExchangeFailure::NotConnected);
            return;
        }
        if (ended)
            break;
        qCDebug(lcModbus, "exchange failed, try %d of %d", attempt + 1, tries);
    }
    if (m_portOpen)
        dropIfSilent();
}

bool ModbusWorker::exchange(const QByteArray &unit, bool lastTry)
{
    const bool mbap = m_address.isMbap();
    // Replies of every transport are judged in the serial-line form, against the request in that form.
    const QByteArray request = unit + Crc::Calculate(unit, LowByteFirst);
    const QByteArray frame = mbap ? ModbusTcpFraming::Request(++m_transaction, unit) : request;
    qCDebug(lcModbus, ">> %02x %02x %02x %02x %02x %02x", ModbusUtils::byteAt(unit, 0), ModbusUtils::byteAt(unit, 1),
            ModbusUtils::byteAt(unit, 2), ModbusUtils::byteAt(unit, 3), ModbusUtils::byteAt(unit, 4),
            ModbusUtils::byteAt(unit, 5));

    keepRequestGap(!mbap);
    // Silence is counted from the first exchange left unheard, never across a time without requests.
    if (!m_silentSince.isValid())
        m_silentSince.start();
    // Anything that arrived between exchanges cannot answer this request.
    if (m_lineDirty)
        drainLine();
    discardInput();

    const bool written = m_device->write(frame) == frame.size()
                         && (m_device->waitForBytesWritten(WriteAllowance + wireTime(frame.size(), m_baudRate))
                             || m_device->bytesToWrite() == 0);
    if (!written) {
        m_lineDirty = true;
        if (checkPort() && m_device == m_serial)
            m_serial->clear(QSerialPort::Output);
        finishCurrent(tr("Expired on write into device"), ExchangeFailure::WriteFailed);
        m_sinceExchange.start();
        return true;
    }

    const QDeadlineTimer deadline(ExchangeLimit(m_baudRate, m_replyWait));
    QElapsedTimer took;
    took.start();
    ModbusReplyCollector collector(request);
    // Why the last frame taken off the line was not this request's answer.
    QString dropped;
    QString error;
    int reason = ExchangeFailure::Timeout;
    bool finished = false;
    for (;;) {
        Collected collected = Collected::Nothing;
        QString framing;
        const QByteArray reply = mbap ? collectMbap(deadline, &collected, &framing)
                                      : collectRtu(collector, deadline, &collected);
        if (collected == Collected::Other) {
            dropped = framing;
            continue;
        }
        if (collected == Collected::Reply) {
            const ModbusReply evaluation = ModbusReply::Evaluate(request, reply);
            if (evaluation.answersAnotherRequest()) {
                // A late answer to an earlier request: never taken for this one, and the wait goes on.
                qCDebug(lcModbus, "dropped a frame of another exchange: %s", qPrintable(evaluation.errorMessage()));
                dropped = evaluation.errorMessage();
                if (!mbap)
                    collector.restart();
                continue;
            }
            if (!mbap && collector.isForeign() && !evaluation.isWellFormed()) {
                collector.abandonForeign();
                continue;
            }
            if (evaluation.isSuccess()) {
                m_current->setCompleted(evaluation.data());
                finished = true;
                break;
            }
            // Whatever this was, the device's own reply may still be on its way.
            m_lineDirty = true;
            if (evaluation.status() == ModbusReply::ChecksumError)
                m_current->setDebugReceived(evaluation.errorMessage());
            error = evaluation.errorMessage();
            reason = ExchangeFailure::BadReply;
            // The device said no: asking again gives the same answer.
            if (evaluation.status() == ModbusReply::DeviceException) {
                reason = ExchangeFailure::DeviceException;
                lastTry = true;
                // A service's server refuses what the certificate's role may not write as an illegal function.
                if (m_address.kind() == BusAddress::Kind::ModbusTls && ModbusUtils::byteAt(reply, 2) == 1
                    && ModbusUtils::byteAt(unit, 1) == ModbusUtils::WriteSingleRegister)
                    error = tr("the service does not let this program's certificate write it (its role allows "
                               "fewer settings; exception 1)");
            }
            break;
        }
        // Bytes that formed no frame may be followed by more of them.
        if (collected == Collected::Garbled) {
            m_lineDirty = true;
            reason = ExchangeFailure::BadReply;
        }
        if (!framing.isEmpty())
            reason = ExchangeFailure::BadReply;
        error = !framing.isEmpty() ? framing
                : !dropped.isEmpty() ? dropped
                                     : tr("Expired on waiting answer from device");
        break;
    }
    m_sinceExchange.start();
    if (m_times)
        m_times->record(took.nsecsElapsed() / 1e9);
    const bool portSound = checkPort();
    if (finished)
        return true;
    if (!lastTry && portSound)
        return false;
    finishCurrent(error, portSound ? reason : ExchangeFailure::NotConnected);
    return true;
}

bool ModbusWorker::waitForBytes(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return false;
    return m_device->waitForReadyRead(int(qMin<qint64>(m_replyWait, left)));
}

QByteArray ModbusWorker::collectRtu(ModbusReplyCollector &collector, const QDeadlineTimer &deadline,
                                    Collected *collected)
{
    QByteArray chunk(ModbusReplyCollector::LongestReply, '\0');
    bool anything = collector.held() > 0;
    for (;;) {
        // Bytes still buffered after a realignment are taken without waiting.
        while (!collector.isComplete() && m_device->bytesAvailable() > 0) {
            const qint64 read = m_device->read(chunk.data(), collector.wanted());
            if (read <= 0)
                break;
            anything = true;
            heard();
            collector.append(QByteArray::fromRawData(chunk.constData(), int(read)));
        }
        if (collector.isComplete())
            break;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            *collected = anything ? Collected::Garbled : Collected::Overdue;
            return {};
        }
        if (collector.isLengthKnown()) {
            // The rest of the reply, as its header announced it, cannot be in before its wire time: one wake-up
            // for it rather than one a byte, two milliseconds short so that the exchange ends no later.
            const qint64 nap = qMin<qint64>(wireTime(collector.wanted(), m_baudRate) - 2, left);
            if (nap > 0)
                QThread::msleep(static_cast<unsigned long>(nap));
        }
        if (!waitForBytes(deadline)) {
            if (m_device->bytesAvailable() > 0)
                continue;
            const bool failed = m_device == m_serial
                                    ? m_serial->error() != QSerialPort::NoError
                                          && m_serial->error() != QSerialPort::TimeoutError
                                    : m_socket->state() != QAbstractSocket::ConnectedState;
            if (failed) {
                *collected = Collected::Nothing;
                return {};
            }
            if (deadline.remainingTime() <= 0) {
                *collected = anything ? Collected::Garbled : Collected::Overdue;
                return {};
            }
            // Silence for a reply wait ends the reply, however much of it came.
            break;
        }
    }
    if (!anything) {
        *collected = Collected::Nothing;
        return {};
    }
    // A second frame or noise behind this one must not reach the next exchange.
    if (collector.hasSurplus() || m_device->bytesAvailable() > 0)
        m_lineDirty = true;
    *collected = Collected::Reply;
    const QByteArray reply = collector.reply();
    qCDebug(lcModbus, "%02x %02x %02x %02x", ModbusUtils::byteAt(reply, 0), ModbusUtils::byteAt(reply, 1),
            ModbusUtils::byteAt(reply, 2), ModbusUtils::byteAt(reply, 3));
    return reply;
}

QByteArray ModbusWorker::collectMbap(const QDeadlineTimer &deadline, Collected *collected, QString *error)
{
    QByteArray frame;
    const auto fill = [&](int size) {
        while (frame.size() < size) {
            if (m_device->bytesAvailable() > 0) {
                frame += m_device->read(size - frame.size());
                heard();
            } else if (!waitForBytes(deadline) && m_device->bytesAvailable() <= 0)
                return false;
        }
        return true;
    };
    if (!fill(ModbusTcpFraming::HeaderLength)) {
        *collected = frame.isEmpty() ? Collected::Nothing : Collected::Garbled;
        return {};
    }
    const ModbusTcpFraming::Header header = ModbusTcpFraming::ParseHeader(frame);
    if (!header.isSound()) {
        *error = tr("Modbus TCP header error: %1").arg(ModbusUtils::hex(frame));
        *collected = Collected::Garbled;
        return {};
    }
    if (!fill(ModbusTcpFraming::HeaderLength - 1 + header.length)) {
        *collected = Collected::Garbled;
        return {};
    }
    const QByteArray pdu = frame.mid(ModbusTcpFraming::HeaderLength);
    if (header.transaction != m_transaction) {
        *error = tr("Transaction id mismatch error: request id %1, reply id %2").arg(m_transaction).arg(header.transaction);
        qCDebug(lcModbus, "dropped a frame of another exchange: %s", qPrintable(*error));
        *collected = Collected::Other;
        return {};
    }
    const int expected = ModbusTcpFraming::ExpectedLength(pdu);
    if (expected != header.length) {
        *error = tr("Length field mismatch error: length %1, the reply calls for %2").arg(header.length).arg(expected);
        *collected = Collected::Invalid;
        return {};
    }
    *collected = Collected::Reply;
    const QByteArray reply = ModbusTcpFraming::ToRtu(header.unit, pdu);
    qCDebug(lcModbus, "%02x %02x %02x %02x", ModbusUtils::byteAt(reply, 0), ModbusUtils::byteAt(reply, 1),
            ModbusUtils::byteAt(reply, 2), ModbusUtils::byteAt(reply, 3));
    return reply;
}

void ModbusWorker::discardInput()
{
    if (m_device == m_serial) {
        m_serial->readAll();
        m_serial->clear(QSerialPort::Input);
        return;
    }
    // What the system holds for the socket reaches its buffer only through a wait.
    while (m_socket->waitForReadyRead(0))
        m_socket->readAll();
    m_socket->readAll();
}

void ModbusWorker::drainLine()
{
    // Until the line has been quiet for a frame gap; a line that never falls quiet is left after one more
    // reply wait.
    const int gap = FrameGap(m_baudRate);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        m_device->readAll();
        const qint64 left = m_replyWait - elapsed.elapsed();
        if (left <= 0 || !m_device->waitForReadyRead(int(qMin<qint64>(gap, left))))
            break;
    }
    m_lineDirty = false;
}

qint64 ModbusWorker::InterFrameSilence(int baudRate)
{
    // 3.5 characters of 11 bits (start, 8 data, parity or a second stop, stop); a fixed 1.75 ms above 19200 Bd.
    if (baudRate > 19200)
        return 1750000;
    return qint64(std::ceil(3.5 * 11 * 1e9 / qMax(baudRate, 1)));
}

void ModbusWorker::keepRequestGap(bool rtuFrames)
{
    if (!m_sinceExchange.isValid())
        return;
    // The operator's gap, and never less than the silence that ends an RTU frame, which some units need to
    // tell the next request from the reply before it.
    const qint64 least = qMax(qint64(m_timing.requestGap()) * 1000000, rtuFrames ? InterFrameSilence(m_baudRate) : 0);
    const qint64 left = least - m_sinceExchange.nsecsElapsed();
    if (left > 0)
        QThread::usleep(static_cast<unsigned long>((left + 999) / 1000));
}

void ModbusWorker::Fail(Token *token, const QString &error, int reason)
{
    // The reason is written in the token's own thread, where it is read, just before the error is told there.
    const auto fail = [token, error, reason] {
        ExchangeFailure::Mark(token, reason);
        token->setErrorOccurred(-1, error);
    };
    if (token->thread() == QThread::currentThread())
        fail();
    else
        QMetaObject::invokeMethod(token, fail, Qt::QueuedConnection);
}

void ModbusWorker::finishCurrent(const QString &error, int reason)
{
    Fail(m_current, error, reason);
}
