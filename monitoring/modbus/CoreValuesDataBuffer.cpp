#include "modbus/CoreValuesDataBuffer.h"

#include "modbus/KeyUtils.h"

CoreValuesDataBuffer::CoreValuesDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> CoreValuesDataBuffer::fields() const
{
    return {
        {Keys::InVoltageA, 3, Conversion::U16Tenth},       {Keys::InVoltageB, 5, Conversion::U16Tenth},
        {Keys::InVoltageC, 7, Conversion::U16Tenth},       {Keys::OutVoltageA, 23, Conversion::U16Tenth},
        {Keys::OutVoltageB, 25, Conversion::U16Tenth},     {Keys::OutVoltageC, 27, Conversion::U16Tenth},
        {Keys::OutFrequency, 29, Conversion::U16Tenth},    {Keys::OutLoadA, 43, Conversion::U16},
        {Keys::OutLoadB, 45, Conversion::U16},             {Keys::OutLoadC, 47, Conversion::U16},
        {Keys::NegativeVoltage, 63, Conversion::U16Tenth}, {Keys::PositiveVoltage, 65, Conversion::U16Tenth},
        {Keys::ChargeLevel, 75, Conversion::U16},          {Keys::BackupTime, 77, Conversion::U16},
    };
}
