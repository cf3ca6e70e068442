#include "modbus/KeyUtils.h"

#include <QHash>

namespace {

struct GroupRange
{
    unsigned long group;
    unsigned long last;
};

// Each group's keys run from group + 1 to its last key without gaps.
const GroupRange Groups[] = {
    {Keys::PingGroup, Keys::Ping},
    {Keys::CoreGroup, Keys::BackupTime},
    {Keys::InformationGroup, Keys::MonitorAlarm},
    {Keys::SystemSettingsGroup, Keys::MaxChargeCurrent},
    {Keys::ModeSettingsGroup, Keys::UserSettings},
    {Keys::SingleGroup, Keys::RectifierTimeLimit},
    {Keys::CommandGroup, Keys::ClearLogs},
};

const QHash<unsigned long, QString> &names()
{
    static const QHash<unsigned long, QString> table = {
        {Keys::Ping, QStringLiteral("Ping")},
        {Keys::InVoltageA, QStringLiteral("InVoltageA")},
        {Keys::InVoltageB, QStringLiteral("InVoltageB")},
        {Keys::InVoltageC, QStringLiteral("InVoltageC")},
        {Keys::OutVoltageA, QStringLiteral("OutVoltageA")},
        {Keys::OutVoltageB, QStringLiteral("OutVoltageB")},
        {Keys::OutVoltageC, QStringLiteral("OutVoltageC")},
        {Keys::OutFrequency, QStringLiteral("OutFrequency")},
        {Keys::OutLoadA, QStringLiteral("OutLoadA")},
        {Keys::OutLoadB, QStringLiteral("OutLoadB")},
        {Keys::OutLoadC, QStringLiteral("OutLoadC")},
        {Keys::PositiveVoltage, QStringLiteral("PositiveVoltage")},
        {Keys::NegativeVoltage, QStringLiteral("NegativeVoltage")},
        {Keys::ChargeLevel, QStringLiteral("ChargeLevel")},
        {Keys::BackupTime, QStringLiteral("BackupTime")},
        {Keys::ControllerState, QStringLiteral("ControllerState")},
        {Keys::UpsState, QStringLiteral("UpsState")},
        {Keys::UpsAlarm, QStringLiteral("UpsAlarm")},
        {Keys::MonitorState, QStringLiteral("MonitorState")},
        {Keys::MonitorAlarm, QStringLiteral("MonitorAlarm")},
        {Keys::SystemVoltage, QStringLiteral("SystemVoltage")},
        {Keys::ExpectedOutputFrequency, QStringLiteral("ExpectedOutputFrequency")},
        {Keys::OutputVoltageDrift, QStringLiteral("OutputVoltageDrift")},
        {Keys::BatteryCount, QStringLiteral("BatteryCount")},
        {Keys::OneBatteryVoltage, QStringLiteral("OneBatteryVoltage")},
        {Keys::BatteryGroupCount, QStringLiteral("BatteryGroupCount")},
        {Keys::DeepDischargeVoltage, QStringLiteral("DeepDischargeVoltage")},
        {Keys::OneBatteryCapacity, QStringLiteral("OneBatteryCapacity")},
        {Keys::MaxChargeCurrent, QStringLiteral("MaxChargeCurrent")},
        {Keys::WorkingMode, QStringLiteral("WorkingMode")},
        {Keys::ParallelId, QStringLiteral("ParallelId")},
        {Keys::ParallelUnitCount, QStringLiteral("ParallelUnitCount")},
        {Keys::ParallelReservation, QStringLiteral("ParallelReservation")},
        {Keys::BypassFrequencyRange, QStringLiteral("BypassFrequencyRange")},
        {Keys::BypassVoltageHighLimit, QStringLiteral("BypassVoltageHighLimit")},
        {Keys::BypassVoltageLowLimit, QStringLiteral("BypassVoltageLowLimit")},
        {Keys::BoostChargeTimeLeft, QStringLiteral("BoostChargeTimeLeft")},
        {Keys::UserSettings, QStringLiteral("UserSettings")},
        {Keys::RemoteControl, QStringLiteral("RemoteControl")},
        {Keys::DataOfBatteryBy, QStringLiteral("DataOfBatteryBy")},
        {Keys::PowerRatingType, QStringLiteral("PowerRatingType")},
        {Keys::RectifierElapsedTime, QStringLiteral("RectifierElapsedTime")},
        {Keys::RectifierTimeLimit, QStringLiteral("RectifierTimeLimit")},
        {Keys::EventLog, QStringLiteral("EventLog")},
        {Keys::ParameterLog, QStringLiteral("ParameterLog")},
        {Keys::InvertorTurnOn, QStringLiteral("InvertorTurnOn")},
        {Keys::InvertorTurnOff, QStringLiteral("InvertorTurnOff")},
        {Keys::StartAccTest, QStringLiteral("StartAccTest")},
        {Keys::ClearLogs, QStringLiteral("ClearLogs")},
    };
    return table;
}

} // namespace

QString KeyUtils::keyName(unsigned long key)
{
    return names().value(key, QStringLiteral("Unknown"));
}

QVector<int> KeyUtils::groupKeys(unsigned long group)
{
    QVector<int> keys;
    for (const GroupRange &range : Groups) {
        if (range.group != group)
            continue;
        for (unsigned long key = group + 1; key <= range.last; ++key)
            keys.append(int(key));
    }
    return keys;
}

QVector<int> KeyUtils::keyGroups()
{
    return {int(Keys::PingGroup), int(Keys::CoreGroup), int(Keys::InformationGroup),
            int(Keys::SystemSettingsGroup), int(Keys::ModeSettingsGroup), int(Keys::SingleGroup)};
}

QVector<int> KeyUtils::expandKey(unsigned long number)
{
    if (number == 0)
        return {};
    if ((number & 0xFF) != 0)
        return {int(number)};
    return groupKeys(number);
}
