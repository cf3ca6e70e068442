#pragma once

#include "modbus/ModbusDataBufferBase.h"

// States and alarms: a block of the register map, read whole.
class InformationDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    InformationDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return RegisterMap::RangeOf(RegisterMap::Block::Information)->first; }
    int registerCount() const override { return RegisterMap::RangeOf(RegisterMap::Block::Information)->count; }
    int functionCode() const override { return RegisterMap::RangeOf(RegisterMap::Block::Information)->functionCode; }

protected:
    QVector<Field> fields() const override;
};
