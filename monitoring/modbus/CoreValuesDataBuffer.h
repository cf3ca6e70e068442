#pragma once

#include "modbus/ModbusDataBufferBase.h"

// The measurements: input registers 30000 to 30037.
class CoreValuesDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    CoreValuesDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return 30000; }
    int registerCount() const override { return 38; }
    int functionCode() const override { return 4; }

protected:
    QVector<Field> fields() const override;
};
