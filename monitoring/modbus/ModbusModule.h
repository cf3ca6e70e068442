#pragma once

#include "hub/ConnectionModuleBase.h"
#include "modbus/ExchangeTimes.h"

#include <QMap>
#include <QPair>

class QSslConfiguration;

#include <atomic>
#include <condition_variable>
#include <mutex>

class ModbusDataBufferBase;
class ModbusWorker;
class Token;

// The Modbus RTU connection module: opens and closes the serial port through its worker thread and turns
// parameter requests into reads of register blocks, single-register reads and single-register writes.
// When the worker loses the port, the module emits disconnected(); when it has the port again, reconnected().
class ModbusModule : public ConnectionModuleBase
{
    Q_OBJECT

public:
    enum BufferKind : unsigned char { CoreValues = 1, Information = 2, Settings = 3 };

    explicit ModbusModule(QObject *parent = nullptr);
    ~ModbusModule() override;

    void executeToken(Token *token) override;
    // How long the exchanges on the bus have taken since the module was made.
    const ExchangeTimes &exchangeTimes() const { return m_exchangeTimes; }
    // Milliseconds between attempts to open a lost port again (ModbusWorker::ReopenInterval unless set), from
    // the next attempt on.
    void setReopenInterval(int milliseconds) { m_reopenInterval = qMax(1, milliseconds); }
    // How long a block read whole answers the device's keys without another read
    // (ModbusDataBufferBase::FreshTime unless set); for every device's blocks, those read already included.
    void setFreshTime(int milliseconds);
    // The client certificate a modbus-tls:// port is opened with, or why there is none (ModbusWorker).
    void setTlsClient(const QSslConfiguration &configuration, const QString &problem);

signals:
    // A register block of a device read whole from the bus (ModbusDataBufferBase::blockParsed), or a single
    // register read on its own (a block of one), on the owner's thread.
    void blockRead(int address, int functionCode, int firstRegister, const QByteArray &registers);

public slots:
    void openConnection(Token *token) override;
    void closeConnection(Token *token) override;

protected:
    void run() override;

private:
    void read(Token *token);
    void write(Token *token);
    void readDirect(Token *token, int functionCode, int registerNumber);
    void readSingle(Token *token, bool lowByteSigned);
    void readBuffered(Token *token, BufferKind kind);
    void updateBuffers();
    void onPortLost();
    void onPortRestored();

    ExchangeTimes m_exchangeTimes;
    std::atomic<int> m_reopenInterval;
    int m_freshTime;
    ModbusWorker *m_worker = nullptr;
    // Set by the module's thread once the worker exists; standard primitives, which ThreadSanitizer sees.
    std::mutex m_readyMutex;
    std::condition_variable m_readyCondition;
    bool m_workerReady = false;
    int m_connectionType = -1;
    QMap<QPair<int, unsigned char>, ModbusDataBufferBase *> m_buffers;
};
