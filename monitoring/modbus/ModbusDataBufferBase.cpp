#include "modbus/ModbusDataBufferBase.h"

#include "async/Token.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "modbus/ModbusContent.h"
#include "modbus/ModbusUtils.h"
#include "modbus/ModbusWorker.h"

#include <QPointer>
#include <QTimer>

ModbusDataBufferBase::ModbusDataBufferBase(int address, ModbusWorker *worker, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_worker(worker)
    , m_fetchTimer(new QTimer)
    , m_freshTimer(new QTimer)
{
    m_fetchTimer->setSingleShot(true);
    m_fetchTimer->setInterval(FetchTime);
    m_freshTimer->setSingleShot(true);
    m_freshTimer->setInterval(FreshTime);
}

ModbusDataBufferBase::~ModbusDataBufferBase()
{
    delete m_fetchTimer;
    delete m_freshTimer;
}

void ModbusDataBufferBase::setFreshTime(int milliseconds)
{
    m_freshTimer->setInterval(milliseconds);
}

void ModbusDataBufferBase::setConnectionState(bool connected, int connectionType)
{
    Q_UNUSED(connected)
    m_connectionType = connectionType;
    // Nothing read on an earlier connection answers a request made on this one.
    ++m_epoch;
    m_fetchTimer->stop();
    m_freshTimer->stop();
}

void ModbusDataBufferBase::markStale()
{
    ++m_epoch;
    m_freshTimer->stop();
}

void ModbusDataBufferBase::handle(Token *token)
{
    const unsigned long key = CoreContent(token).key();
    if (m_freshTimer->isActive()) {
        token->setCompleted(value(key));
        return;
    }

    Token *child;
    QByteArray unit;
    const quint64 epoch = m_epoch;
    if (!m_fetchTimer->isActive() || m_fetchEpoch != epoch) {
        child = token->child([this, self = QPointer<ModbusDataBufferBase>(this), token, key, epoch](Token *block) {
            // The answer may come after the buffer went with its module.
            if (!self) {
                token->setErrorOccurred(-1, QStringLiteral("connection module deleted"));
                return;
            }
            if (!parse(block->rawResult())) {
                endFailedFetch(epoch);
                token->setErrorOccurred(-1, failure(QT_TR_NOOP("device #%1, %2: data did not update"), key));
                return;
            }
            ++m_parses;
            m_parsedEpoch = epoch;
            // A copy taken before a later write serves only the requests made before that write.
            if (epoch == m_epoch) {
                m_fetchTimer->stop();
                m_freshTimer->start();
                emit blockParsed(m_address, functionCode(), firstRegister(),
                                 block->rawResult().mid(3, 2 * registerCount()));
            }
            token->setCompleted(value(key));
        });
        // A failed read does not hold back the next one: a unit that answers late now and then would otherwise
        // lose the reads that follow each failure as well.
        connect(child, &Token::errorOccurred, this, [this, epoch] { endFailedFetch(epoch); });
        unit = ModbusUtils::dataUnit(m_address, functionCode(), firstRegister(), registerCount());
        m_fetchEpoch = epoch;
        m_fetchTimer->start();
    } else {
        const quint64 parsesBefore = m_parses;
        child = token->child([this, self = QPointer<ModbusDataBufferBase>(this), token, key, epoch, parsesBefore](Token *) {
            if (!self) {
                token->setErrorOccurred(-1, QStringLiteral("connection module deleted"));
                return;
            }
            // The block queued ahead of this marker has been parsed since, and read no earlier than it.
            if (m_parses == parsesBefore || m_parsedEpoch < epoch)
                token->setErrorOccurred(-1, failure(QT_TR_NOOP("device #%1, %2: data expired"), key));
            else
                token->setCompleted(value(key));
        });
    }
    ModbusContent::SetupToken(child, m_connectionType, unit);
    m_worker->enqueueRequest(child);
}

void ModbusDataBufferBase::endFailedFetch(quint64 epoch)
{
    if (epoch == m_fetchEpoch)
        m_fetchTimer->stop();
}

bool ModbusDataBufferBase::parse(const QByteArray &reply)
{
    const int count = registerCount();
    if (reply.size() < 2 * count + 3)
        return false;
    if (quint8(reply.at(0)) != quint8(m_address) || quint8(reply.at(1)) != functionCode()
        || quint8(reply.at(2)) != 2 * count)
        return false;
    QHash<unsigned long, QVariant> values;
    for (const Field &field : fields())
        values.insert(field.key, decode(reply, field));
    m_values = values;
    return true;
}

QVariant ModbusDataBufferBase::value(unsigned long key) const
{
    return m_values.value(key);
}

void ModbusDataBufferBase::resetValues()
{
    const QByteArray zeros(2 * registerCount() + 3, '\0');
    for (const Field &field : fields())
        m_values.insert(field.key, decode(zeros, field));
}

QVector<ModbusDataBufferBase::Field> ModbusDataBufferBase::FieldsOf(RegisterMap::Block block)
{
    const RegisterMap::BlockRange *range = RegisterMap::RangeOf(block);
    QVector<Field> fields;
    for (const RegisterMap::Entry &entry : RegisterMap::Entries) {
        // Register r of the block starts at reply offset 3 + 2 (r - first).
        if (range && entry.block == block)
            fields.append({entry.key, 3 + 2 * (entry.address - range->first), entry.encoding});
    }
    return fields;
}

QVariant ModbusDataBufferBase::decode(const QByteArray &reply, const Field &field)
{
    return ModbusUtils::decodeValue(field.encoding, reply, field.offset);
}

QString ModbusDataBufferBase::failure(const char *text, unsigned long key) const
{
    return tr(text).arg(m_address).arg(KeyUtils::keyName(key));
}
