#include "modbus/InformationDataBuffer.h"

InformationDataBuffer::InformationDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> InformationDataBuffer::fields() const
{
    return FieldsOf(RegisterMap::Block::Information);
}
