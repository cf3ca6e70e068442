#pragma once

#include "modbus/ModbusDataBufferBase.h"

// System, battery, mode, parallel and bypass settings: a block of the register map, read whole.
class SettingsDataBuffer : public ModbusDataBufferBase
{
    Q_OBJECT

public:
    SettingsDataBuffer(int address, ModbusWorker *worker, QObject *parent = nullptr);

    int firstRegister() const override { return RegisterMap::RangeOf(RegisterMap::Block::Settings)->first; }
    int registerCount() const override { return RegisterMap::RangeOf(RegisterMap::Block::Settings)->count; }
    int functionCode() const override { return RegisterMap::RangeOf(RegisterMap::Block::Settings)->functionCode; }

protected:
    QVector<Field> fields() const override;
};
