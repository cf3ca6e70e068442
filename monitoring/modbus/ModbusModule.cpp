#include "modbus/ModbusModule.h"

#include "async/Token.h"
#include "hub/CoreContent.h"
#include "modbus/CoreValuesDataBuffer.h"
#include "modbus/ExchangeFailure.h"
#include "modbus/InformationDataBuffer.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusConnectContent.h"
#include "modbus/ModbusContent.h"
#include "modbus/ModbusLogging.h"
#include "modbus/ModbusUtils.h"
#include "modbus/ModbusWorker.h"
#include "modbus/RegisterMap.h"
#include "modbus/SettingsDataBuffer.h"

#include <QPointer>

namespace {

// A key written with a register of its own; the log keys have none.
bool isWritable(unsigned long key)
{
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    return entry && entry->write != RegisterMap::Write::No && entry->address != 0;
}

} // namespace

ModbusModule::ModbusModule(QObject *parent)
    : ConnectionModuleBase(parent)
    , m_reopenInterval(ModbusWorker::ReopenInterval)
    , m_freshTime(ModbusDataBufferBase::FreshTime)
{
    start();
    // Requests may come as soon as the constructor returns; the worker must exist by then.
    std::unique_lock<std::mutex> lock(m_readyMutex);
    m_readyCondition.wait(lock, [this] { return m_workerReady; });
}

ModbusModule::~ModbusModule()
{
    if (m_worker)
        m_worker->stop();
    wait();
    // The thread's last writes are ordered before this by wait(); taking the lock it released shows that order
    // to ThreadSanitizer as well.
    { const std::lock_guard<std::mutex> lock(m_readyMutex); }
    qDeleteAll(m_buffers);
}

void ModbusModule::run()
{
    m_worker = new ModbusWorker(&m_exchangeTimes, &m_reopenInterval);
    connect(m_worker, &ModbusWorker::portLost, this, &ModbusModule::onPortLost, Qt::QueuedConnection);
    connect(m_worker, &ModbusWorker::portRestored, this, &ModbusModule::onPortRestored, Qt::QueuedConnection);
    {
        const std::lock_guard<std::mutex> lock(m_readyMutex);
        m_workerReady = true;
    }
    m_readyCondition.notify_one();
    m_worker->work();
    const std::lock_guard<std::mutex> lock(m_readyMutex);
    delete m_worker;
    m_worker = nullptr;
}

void ModbusModule::setTlsClient(const QSslConfiguration &configuration, const QString &problem)
{
    m_worker->setTlsClient(configuration, problem);
}

void ModbusModule::openConnection(Token *token)
{
    if (m_connected) {
        token->setErrorOccurred(-1, QStringLiteral("already connected"));
        return;
    }
    // The answer may come after the module is gone (its owner torn down while a command was under way).
    const QPointer<ModbusModule> self(this);
    Token *child = token->child([self, token](Token *opened) {
        if (!self) {
            token->setErrorOccurred(-1, QStringLiteral("connection module deleted"));
            return;
        }
        self->m_connectionType = ModbusConnectContent(token).connectionType();
        self->m_connected = true;
        self->updateBuffers();
        emit self->connectionOpened(opened->attributes());
        token->setCompleted();
    });
    m_worker->enqueueCommand(child);
}

void ModbusModule::closeConnection(Token *token)
{
    if (!m_worker)
        return;
    ModbusConnectContent::SetupCloseToken(token);
    const QPointer<ModbusModule> self(this);
    Token *child = token->child([self, token](Token *) {
        if (!self) {
            token->setErrorOccurred(-1, QStringLiteral("connection module deleted"));
            return;
        }
        self->m_connected = false;
        self->m_connectionType = -1;
        self->updateBuffers();
        token->setCompleted();
        emit self->connectionClosed();
    });
    m_worker->enqueueCommand(child);
}

void ModbusModule::onPortLost()
{
    if (!m_connected)
        return;
    updateBuffers();
    emit disconnected();
}

void ModbusModule::onPortRestored()
{
    if (!m_connected)
        return;
    // Nothing read before the loss is served afterwards.
    updateBuffers();
    emit reconnected();
}

void ModbusModule::executeToken(Token *token)
{
    if (m_connectionType == -1 || !m_worker->isPortOpen()) {
        ExchangeFailure::Mark(token, ExchangeFailure::NotConnected);
        token->setErrorOccurred(-1, QStringLiteral("error on connection"));
        return;
    }
    const CoreContent content(token);
    if (!content.isValid()) {
        token->setErrorOccurred(-1, QStringLiteral("error on verifing request format"));
        return;
    }
    if (content.direction() == Receive)
        read(token);
    else
        write(token);
}

void ModbusModule::read(Token *token)
{
    const unsigned long key = CoreContent(token).key();
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    switch (entry ? entry->block : RegisterMap::Block::None) {
    case RegisterMap::Block::Ping:
        readDirect(token, entry->readFunction, entry->address);
        return;
    case RegisterMap::Block::CoreValues:
        readBuffered(token, CoreValues);
        return;
    case RegisterMap::Block::Information:
        readBuffered(token, Information);
        return;
    case RegisterMap::Block::Settings:
        readBuffered(token, Settings);
        return;
    case RegisterMap::Block::Single:
        readSingle(token, entry->encoding == RegisterMap::Encoding::LowByteSigned);
        return;
    case RegisterMap::Block::None:
        break;
    }
    token->setErrorOccurred(-1, tr("Wrong controllerParameter"));
}

void ModbusModule::readSingle(Token *token, bool lowByteSigned)
{
    const CoreContent content(token);
    const unsigned long key = content.key();
    const int address = content.address();
    const QPointer<ModbusModule> self(this);
    Token *child = token->child([self, token, lowByteSigned, key, address](Token *reply) {
        const QByteArray bytes = reply->rawResult();
        // A well-formed reply to a one-register read carries a byte count of 2.
        if (bytes.size() < 5 || quint8(bytes.at(2)) != 2) {
            token->setErrorOccurred(-1, ModbusDataBufferBase::tr("device #%1, %2: data did not update")
                                            .arg(address)
                                            .arg(KeyUtils::keyName(key)));
            return;
        }
        if (self)
            emit self->blockRead(address, ModbusUtils::ReadHoldingRegisters, ModbusUtils::registerOf(key), bytes.mid(3, 2));
        if (lowByteSigned)
            token->setCompleted(int(qint8(bytes.at(4))));
        else
            token->setCompleted(int(ModbusUtils::u16(bytes, 3)));
    });
    readDirect(child, ModbusUtils::ReadHoldingRegisters, ModbusUtils::registerOf(key));
}

void ModbusModule::readDirect(Token *token, int functionCode, int registerNumber)
{
    const int address = CoreContent(token).address();
    ModbusContent::SetupToken(token, m_connectionType, ModbusUtils::dataUnit(address, functionCode, registerNumber, 1));
    m_worker->enqueueRequest(token);
}

void ModbusModule::setFreshTime(int milliseconds)
{
    m_freshTime = qMax(1, milliseconds);
    for (ModbusDataBufferBase *buffer : qAsConst(m_buffers))
        buffer->setFreshTime(m_freshTime);
}

void ModbusModule::readBuffered(Token *token, BufferKind kind)
{
    const CoreContent content(token);
    const int address = content.address();
    if (!m_buffers.contains({address, CoreValues})) {
        const QVector<QPair<BufferKind, ModbusDataBufferBase *>> created = {
            {CoreValues, new CoreValuesDataBuffer(address, m_worker)},
            {Information, new InformationDataBuffer(address, m_worker)},
            {Settings, new SettingsDataBuffer(address, m_worker)},
        };
        for (const auto &entry : created) {
            entry.second->setConnectionState(m_connected, m_connectionType);
            entry.second->setFreshTime(m_freshTime);
            connect(entry.second, &ModbusDataBufferBase::blockParsed, this, &ModbusModule::blockRead);
            m_buffers.insert({address, entry.first}, entry.second);
        }
    }
    qCDebug(lcModbus, "# ModbusModule^ key: %s address: %d", qPrintable(KeyUtils::keyName(content.key())),
            address);
    m_buffers.value({address, kind})->handle(token);
}

void ModbusModule::write(Token *token)
{
    const CoreContent content(token);
    const unsigned long key = content.key();
    if (!isWritable(key)) {
        token->setErrorOccurred(-1, tr("Wrong controllerParameter"));
        return;
    }
    const int raw = ModbusUtils::encodeValue(key, content.value());
    const QByteArray unit = ModbusUtils::dataUnit(content.address(), ModbusUtils::WriteSingleRegister,
                                                  ModbusUtils::registerOf(key), raw);
    // A read queued after this write must not be answered from the copy taken before it.
    for (BufferKind kind : {CoreValues, Information, Settings}) {
        if (ModbusDataBufferBase *buffer = m_buffers.value({content.address(), kind}))
            buffer->markStale();
    }
    ModbusContent::SetupToken(token, m_connectionType, unit);
    m_worker->enqueueRequest(token);
}

void ModbusModule::updateBuffers()
{
    for (ModbusDataBufferBase *buffer : qAsConst(m_buffers))
        buffer->setConnectionState(m_connected, m_connectionType);
}
