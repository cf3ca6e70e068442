#pragma once

#include "modbus/ModbusDataBufferBase.h"

// System, battery, mode, parallel and bypass settings: holding registers 40000 to 40027.
class SettingsDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    SettingsDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return 40000; }
    int registerCount() const override { return 28; }
    int functionCode() const override { return 3; }

protected:
    QVector<Field> fields() const override;
};
