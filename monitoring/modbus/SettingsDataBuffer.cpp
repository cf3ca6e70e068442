#include "modbus/SettingsDataBuffer.h"

#include "modbus/KeyUtils.h"

SettingsDataBuffer::SettingsDataBuffer(int address, ModbusWorker *worker, QObject *parent)
    : ModbusDataBufferBase(address, worker, parent)
{
    resetValues();
}

QVector<ModbusDataBufferBase::Field> SettingsDataBuffer::fields() const
{
    return {
        {Keys::ParallelId, 5, Conversion::U16},
        {Keys::WorkingMode, 9, Conversion::U16},
        {Keys::SystemVoltage, 11, Conversion::U16},
        {Keys::ExpectedOutputFrequency, 13, Conversion::U16},
        {Keys::ParallelUnitCount, 15, Conversion::U16},
        {Keys::ParallelReservation, 17, Conversion::U16},
        {Keys::BypassFrequencyRange, 23, Conversion::U16},
        {Keys::BypassVoltageHighLimit, 25, Conversion::U16},
        {Keys::BypassVoltageLowLimit, 27, Conversion::S16},
        {Keys::OutputVoltageDrift, 29, Conversion::U16Tenth},
        {Keys::BatteryCount, 31, Conversion::U16},
        {Keys::OneBatteryVoltage, 33, Conversion::U16},
        {Keys::BatteryGroupCount, 35, Conversion::U16},
        {Keys::BoostChargeVoltage, 37, Conversion::U16Hundredth},
        {Keys::CyclicChargeVoltage, 39, Conversion::U16Hundredth},
        {Keys::DeepDischargeVoltage, 41, Conversion::U16Hundredth},
        {Keys::OneBatteryCapacity, 43, Conversion::U16},
        {Keys::MaxChargeCurrent, 47, Conversion::U16},
        {Keys::BoostChargeTimeLeft, 51, Conversion::U16},
        {Keys::UserSettings, 55, Conversion::U16},
    };
}
