/*
 * Hands out parameter objects on demand: the lookups by address and for all devices go through
 * currentParameters, which creates a missing parameter once and keeps it in m_parameters. The same
 * key therefore gives the same pointer for the life of the model.
 */
#include "FakeDeviceModel.h"

#include "params/MappedParameter.h"

FakeDeviceModel::FakeDeviceModel(QObject *parent)
    : DeviceModelBase(parent)
{
}

FakeDeviceModel::~FakeDeviceModel()
{
    // The map holds bare pointers, so pointers handed out earlier must not be used after this.
    qDeleteAll(m_parameters);
}

QVector<MappedParameter *> FakeDeviceModel::deviceParameters(int address, const QVector<unsigned long> &keys)
{
    return address == 1 ? currentParameters(keys) : QVector<MappedParameter *>();
}

QVector<MappedParameter *> FakeDeviceModel::currentParameters(const QVector<unsigned long> &keys)
{
    QVector<MappedParameter *> found;
    if (!hasCurrent)
        return found;
    for (unsigned long key : keys) {
        if (!m_parameters.contains(key))
            m_parameters.insert(key, new MappedParameter(1, key, QVariant(0)));
        found << m_parameters.value(key);
    }
    return found;
}

QVector<MappedParameter *> FakeDeviceModel::allParameters(const QVector<unsigned long> &keys)
{
    return currentParameters(keys);
}

QVector<MappedParameter *> FakeDeviceModel::changedParameters(const QVector<unsigned long> &keys)
{
    Q_UNUSED(keys)
    return {};
}
