#include "modbus/ModbusUtils.h"

#include "modbus/KeyUtils.h"

#include <QHash>
#include <QString>

namespace {

const QHash<unsigned long, int> &registers()
{
    static const QHash<unsigned long, int> table = {
        {Keys::SystemVoltage, 40004},        {Keys::ExpectedOutputFrequency, 40005},
        {Keys::OutputVoltageDrift, 40013},   {Keys::BatteryCount, 40014},
        {Keys::OneBatteryVoltage, 40015},    {Keys::BatteryGroupCount, 40016},
        {Keys::BoostChargeVoltage, 40017},   {Keys::CyclicChargeVoltage, 40018},
        {Keys::DeepDischargeVoltage, 40019}, {Keys::OneBatteryCapacity, 40020},
        {Keys::MaxChargeCurrent, 40022},     {Keys::WorkingMode, 40003},
        {Keys::ParallelId, 40001},           {Keys::ParallelUnitCount, 40006},
        {Keys::ParallelReservation, 40007},  {Keys::BypassFrequencyRange, 40010},
        {Keys::BypassVoltageHighLimit, 40011}, {Keys::BypassVoltageLowLimit, 40012},
        {Keys::BoostChargeTimeLeft, 40024},  {Keys::UserSettings, 40026},
        {Keys::RemoteControl, 51201},        {Keys::DataOfBatteryBy, 51207},
        {Keys::PowerRatingType, 51202},      {Keys::RectifierElapsedTime, 30042},
        {Keys::RectifierTimeLimit, 51050},   {Keys::InvertorTurnOn, 20000},
        {Keys::InvertorTurnOff, 20001},      {Keys::StartAccTest, 20002},
    };
    return table;
}

} // namespace

int ModbusUtils::registerOf(unsigned long key)
{
    return registers().value(key, 0);
}

int ModbusUtils::encodeValue(unsigned long key, const QVariant &value)
{
    switch (key) {
    case Keys::OutputVoltageDrift:
        return qRound(value.toDouble() * 10);
    case Keys::BoostChargeVoltage:
    case Keys::CyclicChargeVoltage:
    case Keys::DeepDischargeVoltage:
        return qRound(value.toDouble() * 100);
    case Keys::RemoteControl:
        return value.toBool() ? 1 : 0;
    case Keys::InvertorTurnOn:
    case Keys::InvertorTurnOff:
        return 1;
    case Keys::SystemVoltage:
    case Keys::ExpectedOutputFrequency:
    case Keys::BatteryCount:
    case Keys::OneBatteryVoltage:
    case Keys::BatteryGroupCount:
    case Keys::OneBatteryCapacity:
    case Keys::MaxChargeCurrent:
    case Keys::DataOfBatteryBy:
    case Keys::PowerRatingType:
    case Keys::RectifierElapsedTime:
    case Keys::RectifierTimeLimit:
    case Keys::StartAccTest:
    case Keys::ClearLogs:
        return value.toInt();
    default:
        if (key >= Keys::WorkingMode && key <= Keys::UserSettings)
            return value.toInt();
        return -1;
    }
}

QByteArray ModbusUtils::dataUnit(int address, int functionCode, int firstRegister, int countOrValue)
{
    QByteArray unit(6, '\0');
    unit[0] = char(address & 0xFF);
    unit[1] = char(functionCode & 0xFF);
    unit[2] = char((firstRegister >> 8) & 0xFF);
    unit[3] = char(firstRegister & 0xFF);
    unit[4] = char((countOrValue >> 8) & 0xFF);
    unit[5] = char(countOrValue & 0xFF);
    return unit;
}

quint8 ModbusUtils::byteAt(const QByteArray &bytes, int index)
{
    return index >= 0 && index < bytes.size() ? quint8(bytes.at(index)) : 0;
}

quint16 ModbusUtils::u16(const QByteArray &bytes, int offset)
{
    return quint16((quint8(bytes.at(offset)) << 8) | quint8(bytes.at(offset + 1)));
}

qint16 ModbusUtils::s16(const QByteArray &bytes, int offset)
{
    return qint16(u16(bytes, offset));
}

quint64 ModbusUtils::u64(const QByteArray &bytes, int offset)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QString ModbusUtils::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
