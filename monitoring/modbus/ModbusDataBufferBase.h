#pragma once

#include "modbus/RegisterMap.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>

class ModbusWorker;
class QTimer;
class Token;

// One register block of one device, read whole and served from the copy for a short time. While a block
// read is in flight, further requests queue behind it as empty markers and are answered from the new copy.
// Freshness goes by sequence: a marker is answered when a block was parsed after it was queued, whatever
// else sat between them in the queue; a write starts a new epoch, and no copy read in an earlier epoch
// answers a request made after the write.
class ModbusDataBufferBase : public QObject
{
    Q_OBJECT

public:
    ModbusDataBufferBase(int address, ModbusWorker *worker, QObject *parent = nullptr);
    ~ModbusDataBufferBase() override;

    void setConnectionState(bool connected, int connectionType);
    // How long a copy answers without a new read: FreshTime unless set.
    void setFreshTime(int milliseconds);
    // The device's registers are about to change: the next read goes to the wire, and a block read
    // already on its way answers only the requests made before now.
    void markStale();
    void handle(Token *token);

    virtual int firstRegister() const = 0;
    virtual int registerCount() const = 0;
    virtual int functionCode() const = 0;
    // Checks a block reply (without check bytes) and, if it is right, replaces every stored value.
    virtual bool parse(const QByteArray &reply);
    // The stored value of a key; invalid for a key this block does not hold.
    virtual QVariant value(unsigned long key) const;

    static constexpr int FetchTime = 2900;
    static constexpr int FreshTime = 900;

signals:
    // A block read whole and right, its registers as the device sent them (two bytes each, high byte first);
    // not for a read that a write overtook.
    void blockParsed(int address, int functionCode, int firstRegister, const QByteArray &registers);

protected:
    struct Field
    {
        unsigned long key;
        int offset;
        RegisterMap::Encoding encoding;
    };
    // Where each key of the block sits in a reply, and how its bytes become a value.
    virtual QVector<Field> fields() const = 0;
    // The fields of a block of the register map.
    static QVector<Field> FieldsOf(RegisterMap::Block block);
    // Called by subclass constructors, once fields() can be called.
    void resetValues();

private:
    static QVariant decode(const QByteArray &reply, const Field &field);
    // The block read of this epoch failed: the next request reads again.
    void endFailedFetch(quint64 epoch);
    QString failure(const char *text, unsigned long key) const;

    int m_address;
    ModbusWorker *m_worker;
    int m_connectionType = -1;
    QTimer *m_fetchTimer;
    QTimer *m_freshTimer;
    QHash<unsigned long, QVariant> m_values;
    // Successful parses so far, and the write epoch in which the last parsed block was asked for.
    quint64 m_parses = 0;
    quint64 m_parsedEpoch = 0;
    // Counts the writes; the epoch of the block read in flight.
    quint64 m_epoch = 0;
    quint64 m_fetchEpoch = 0;
};
