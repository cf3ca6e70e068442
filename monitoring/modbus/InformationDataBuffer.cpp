#include "modbus/InformationDataBuffer.h"

#include "modbus/KeyUtils.h"

InformationDataBuffer::InformationDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> InformationDataBuffer::fields() const
{
    return {
        {Keys::ControllerState, 3, Conversion::LowByte}, {Keys::UpsState, 5, Conversion::U64},
        {Keys::UpsAlarm, 13, Conversion::U64},           {Keys::MonitorState, 21, Conversion::U16},
        {Keys::MonitorAlarm, 23, Conversion::U16},
    };
}
