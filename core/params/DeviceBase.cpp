#include "params/DeviceBase.h"

#include "params/MappedParameter.h"

DeviceBase::DeviceBase(int address, QObject *parent)
    : QObject(parent)
    , m_address(address)
{
}

DeviceBase::~DeviceBase()
{
    qDeleteAll(m_parameterMap);
}
