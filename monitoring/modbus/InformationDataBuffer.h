#pragma once

#include "modbus/ModbusDataBufferBase.h"

// States and alarms: input registers 30080 to 30090.
class InformationDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    InformationDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return 30080; }
    int registerCount() const override { return 11; }
    int functionCode() const override { return 4; }

protected:
    QVector<Field> fields() const override;
};
