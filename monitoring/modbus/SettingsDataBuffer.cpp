#include "modbus/SettingsDataBuffer.h"

SettingsDataBuffer::SettingsDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> SettingsDataBuffer::fields() const
{
    return FieldsOf(RegisterMap::Block::Settings);
}
