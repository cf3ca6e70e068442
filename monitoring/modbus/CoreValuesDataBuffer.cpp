#include "modbus/CoreValuesDataBuffer.h"

CoreValuesDataBuffer::CoreValuesDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> CoreValuesDataBuffer::fields() const
{
    return FieldsOf(RegisterMap::Block::CoreValues);
}
