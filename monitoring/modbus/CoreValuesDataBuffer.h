#pragma once

#include "modbus/ModbusDataBufferBase.h"

// The measurements: a block of the register map, read whole.
class CoreValuesDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    CoreValuesDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return RegisterMap::RangeOf(RegisterMap::Block::CoreValues)->first; }
    int registerCount() const override { return RegisterMap::RangeOf(RegisterMap::Block::CoreValues)->count; }
    int functionCode() const override { return RegisterMap::RangeOf(RegisterMap::Block::CoreValues)->functionCode; }

protected:
    QVector<Field> fields() const override;
};
