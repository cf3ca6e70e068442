#include "records/MirroxEnums.h"

#include "records/EventVocabulary.h"
#include "records/LogUtils.h"

#include <QCoreApplication>
#include <QVector>

namespace {

const char *const StateNames[] = {
    QT_TRANSLATE_NOOP("MirroxEnums", "Initialization"), QT_TRANSLATE_NOOP("MirroxEnums", "Waiting"),
    QT_TRANSLATE_NOOP("MirroxEnums", "NoOutput"),       QT_TRANSLATE_NOOP("MirroxEnums", "Bypass"),
    QT_TRANSLATE_NOOP("MirroxEnums", "Online"),         QT_TRANSLATE_NOOP("MirroxEnums", "AccMode"),
    QT_TRANSLATE_NOOP("MirroxEnums", "AccTest"),        QT_TRANSLATE_NOOP("MirroxEnums", "StartInvertor"),
    QT_TRANSLATE_NOOP("MirroxEnums", "PowerSavingMode"), QT_TRANSLATE_NOOP("MirroxEnums", "EmergencyPowerOff"),
    QT_TRANSLATE_NOOP("MirroxEnums", "ServiceBypass"),  QT_TRANSLATE_NOOP("MirroxEnums", "Error"),
};

const char *const WorkingModeNames[] = {
    QT_TRANSLATE_NOOP("MirroxEnums", "Single"),   QT_TRANSLATE_NOOP("MirroxEnums", "PowerSavingMode"),
    QT_TRANSLATE_NOOP("MirroxEnums", "Primary"),  QT_TRANSLATE_NOOP("MirroxEnums", "Secondary"),
    QT_TRANSLATE_NOOP("MirroxEnums", "Parallel"), QT_TRANSLATE_NOOP("MirroxEnums", "Test"),
    QT_TRANSLATE_NOOP("MirroxEnums", "Service"),  QT_TRANSLATE_NOOP("MirroxEnums", "Training"),
};

// Short alarm names: UPS alarms (event codes 43..93), then monitor alarms (104..111).
const char *const AlarmNames[] = {
    QT_TRANSLATE_NOOP("MirroxEnums", "DcBusVoltAbnormal"),
    QT_TRANSLATE_NOOP("MirroxEnums", "FeedbackProtection"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassOverCurrent"),
    QT_TRANSLATE_NOOP("MirroxEnums", "DcComponentOverlimit"),
    QT_TRANSLATE_NOOP("MirroxEnums", "ParallelOverload"),
    QT_TRANSLATE_NOOP("MirroxEnums", "Overload"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorInvalid"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InitFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "LoadBusNotSync"),
    QT_TRANSLATE_NOOP("MirroxEnums", "ParallelRelayFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "CableConnectionError"),
    QT_TRANSLATE_NOOP("MirroxEnums", "FuseBroken"),
    QT_TRANSLATE_NOOP("MirroxEnums", "IgbtOverCurrent"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassNotAvailable"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassUnableToTrace"),
    QT_TRANSLATE_NOOP("MirroxEnums", "SystemNotSync"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassSiteWiringFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "ParallelLoadSharingFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "CanCommunicationFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassThyristorBroken"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BypassThyristorShorted"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorThyristorBroken"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorThyristorShorted"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorIgbtBridgeShorted"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "MainsVoltAbnormal"),
    QT_TRANSLATE_NOOP("MirroxEnums", "MainsFreqAbnormal"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryLowPrewarning"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryOverVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryUnderVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "PositiveBatteryChargerFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "NegativeBatteryChargerFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "NoBattery"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryReverse"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InputNeutralLineMissing"),
    QT_TRANSLATE_NOOP("MirroxEnums", "SoftStartFailed"),
    QT_TRANSLATE_NOOP("MirroxEnums", "MainsSiteWiringFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "DcBusUnbalance"),
    QT_TRANSLATE_NOOP("MirroxEnums", "DcBusBelowVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "DcBusOverVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "FanPowerFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "FanFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "ChargeThyristorFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "DischargeThyristorFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InputThyristorFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "AuxiliaryPower2Fault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "AuxiliaryPower1Fault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "RectifierOverCurrent"),
    QT_TRANSLATE_NOOP("MirroxEnums", "InvertorOverTemperature"),
    QT_TRANSLATE_NOOP("MirroxEnums", "RectifierOverTemperature"),
    QT_TRANSLATE_NOOP("MirroxEnums", "RectifierFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "OverMaintenanceTime"),
    QT_TRANSLATE_NOOP("MirroxEnums", "MachineTypeSettingFault"),
    QT_TRANSLATE_NOOP("MirroxEnums", "SmogAlarm"),
    QT_TRANSLATE_NOOP("MirroxEnums", "FireAlarm"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryUnderVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryOverVoltage"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryOverTemperature"),
    QT_TRANSLATE_NOOP("MirroxEnums", "BatteryFault"),
};

// The untranslated name, or null for an event outside the range.
const char *alarmIdentifier(LogEvent event, int firstCode, int firstIndex, int count)
{
    if (event < firstCode || event >= firstCode + count)
        return nullptr;
    return AlarmNames[firstIndex + event - firstCode];
}

QString alarmName(LogEvent event, int firstCode, int firstIndex, int count)
{
    const char *identifier = alarmIdentifier(event, firstCode, firstIndex, count);
    if (!identifier)
        return MirroxEnums::tr("Unknown");
    return QCoreApplication::translate("MirroxEnums", identifier);
}

QVector<const char *> activeAlarms(quint64 upsAlarms, quint16 monitorAlarms)
{
    QVector<const char *> identifiers;
    for (int bit = 0; bit < 64; ++bit) {
        const quint64 flag = quint64(1) << bit;
        if (upsAlarms & flag) {
            if (const char *identifier = alarmIdentifier(LogUtils::upsAlarmEvent(flag), EventVocabulary::UpsAlarmFirst, 0, 51))
                identifiers << identifier;
        }
    }
    for (int bit = 0; bit < 16; ++bit) {
        const auto flag = quint16(1u << bit);
        if (monitorAlarms & flag) {
            if (const char *identifier =
                    alarmIdentifier(LogUtils::monitorAlarmEvent(flag), EventVocabulary::MonitorAlarmFirst, 51, 8))
                identifiers << identifier;
        }
    }
    return identifiers;
}

} // namespace

QString MirroxEnums::stateName(uint state)
{
    if (state < sizeof StateNames / sizeof *StateNames)
        return QCoreApplication::translate("MirroxEnums", StateNames[state]);
    if (state == NoConnection)
        return tr("NoConnection");
    return tr("Unknown");
}

QString MirroxEnums::upsAlarmName(quint64 flag)
{
    return alarmName(LogUtils::upsAlarmEvent(flag), EventVocabulary::UpsAlarmFirst, 0, 51);
}

QString MirroxEnums::monitorAlarmName(quint16 flag)
{
    return alarmName(LogUtils::monitorAlarmEvent(flag), EventVocabulary::MonitorAlarmFirst, 51, 8);
}

QStringList MirroxEnums::activeAlarmNames(quint64 upsAlarms, quint16 monitorAlarms)
{
    QStringList names;
    for (const char *identifier : activeAlarms(upsAlarms, monitorAlarms))
        names << QCoreApplication::translate("MirroxEnums", identifier);
    return names;
}

QStringList MirroxEnums::activeAlarmIdentifiers(quint64 upsAlarms, quint16 monitorAlarms)
{
    QStringList names;
    for (const char *identifier : activeAlarms(upsAlarms, monitorAlarms))
        names << QString::fromLatin1(identifier);
    return names;
}

QString MirroxEnums::workingModeName(uint mode)
{
    if (mode < sizeof WorkingModeNames / sizeof *WorkingModeNames)
        return QCoreApplication::translate("MirroxEnums", WorkingModeNames[mode]);
    return tr("Unknown");
}

