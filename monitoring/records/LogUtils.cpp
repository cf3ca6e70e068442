#include "records/LogUtils.h"

#include "records/EventVocabulary.h"
#include "util/AccessUtils.h"

#include <QCoreApplication>

namespace {

template <size_t N>
LogEvent flagEvent(quint64 flag, const EventVocabulary::BitRun (&runs)[N])
{
    if (flag == 0 || (flag & (flag - 1)) != 0)
        return LogEvents::Unknown;
    const int bit = __builtin_ctzll(flag);
    for (const EventVocabulary::BitRun &run : runs) {
        if (bit >= run.firstBit && bit <= run.lastBit)
            return LogEvent(run.firstCode + bit - run.firstBit);
    }
    return LogEvents::Unknown;
}

struct Text
{
    const char *source;
    const char *comment;
};

const Text EventLogColumns[] = {
    {QT_TRANSLATE_NOOP("LogUtils", "DateTime"), nullptr},
    {QT_TRANSLATE_NOOP("LogUtils", "DeviceAddress"), nullptr},
    {QT_TRANSLATE_NOOP("LogUtils", "LogEvent"), nullptr},
    {QT_TRANSLATE_NOOP("LogUtils", "EventStatus"), nullptr},
};

const Text ParameterShortColumns[] = {
    QT_TRANSLATE_NOOP3("LogUtils", "DateTime", "short"),  QT_TRANSLATE_NOOP3("LogUtils", "Address", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "InVoltA", "short"),   QT_TRANSLATE_NOOP3("LogUtils", "InVoltB", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "InVoltC", "short"),   QT_TRANSLATE_NOOP3("LogUtils", "OutVoltA", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutVoltB", "short"),  QT_TRANSLATE_NOOP3("LogUtils", "OutVoltC", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutLoadA", "short"),  QT_TRANSLATE_NOOP3("LogUtils", "OutLoadB", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutLoadC", "short"),  QT_TRANSLATE_NOOP3("LogUtils", "OutFreq", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "AccVolt", "short"),   QT_TRANSLATE_NOOP3("LogUtils", "ChrgLevel", "short"),
    QT_TRANSLATE_NOOP3("LogUtils", "BackupTime", "short"),
};

const Text ParameterLongColumns[] = {
    QT_TRANSLATE_NOOP3("LogUtils", "DateTime", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "DeviceAddress", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "InVoltageA, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "InVoltageB, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "InVoltageC, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutVoltageA, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutVoltageB, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutVoltageC, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutLoadA, %", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutLoadB, %", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutLoadC, %", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "OutFrequency, Hz", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "AccVoltage, V", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "ChargeLevel, %", "long"),
    QT_TRANSLATE_NOOP3("LogUtils", "BackupTime, minutes", "long"),
};

template <size_t N>
QString columnName(const Text (&names)[N], int column)
{
    if (column < 0 || column >= int(N))
        return LogUtils::tr("Unknown");
    return QCoreApplication::translate("LogUtils", names[column].source, names[column].comment);
}

} // namespace

LogEvent LogUtils::controllerStateEvent(uint state)
{
    return state <= 11 ? LogEvent(state) : LogEvents::Unknown;
}

LogEvent LogUtils::upsStateEvent(quint64 flag)
{
    return flagEvent(flag, EventVocabulary::UpsStateRuns);
}

LogEvent LogUtils::upsAlarmEvent(quint64 flag)
{
    return flagEvent(flag, EventVocabulary::UpsAlarmRuns);
}

LogEvent LogUtils::monitorStateEvent(quint16 flag)
{
    return flagEvent(flag, EventVocabulary::MonitorStateRuns);
}

LogEvent LogUtils::monitorAlarmEvent(quint16 flag)
{
    return flagEvent(flag, EventVocabulary::MonitorAlarmRuns);
}

QString LogUtils::eventName(LogEvent event)
{
    if (event >= EventVocabulary::Count)
        return tr("Unknown");
    return QCoreApplication::translate("LogUtils", EventVocabulary::Identifiers[event]);
}

QString LogUtils::statusName(quint8 status)
{
    switch (status) {
    case EventStatus::Recover:
        return tr("Recover");
    case EventStatus::Occur:
        return tr("Occur");
    default:
        return tr("Unknown");
    }
}

QString LogUtils::statusName(LogEvent event, quint8 status)
{
    return statusName(event, status, QString());
}

QString LogUtils::statusName(LogEvent event, quint8 status, const QString &client)
{
    using namespace EventStatus;
    if (event >= EventVocabulary::CommandFirst && event < EventVocabulary::CommandEnd) {
        QString outcome;
        switch (commandOutcome(status)) {
        case CommandSent:
            outcome = tr("Sent");
            break;
        case CommandCarriedOut:
            outcome = event == LogEvents::SettingsUploaded ? tr("Accepted") : tr("Carried out");
            break;
        case CommandNotCarriedOut:
            outcome = tr("Not carried out");
            break;
        case CommandRefused:
            outcome = tr("Refused");
            break;
        default:
            return tr("Unknown");
        }
        const int level = commandAccessLevel(status);
        if (level == NetworkClient && !client.isEmpty())
            return tr("%1 (Network UPS Tools user %2)").arg(outcome, client);
        if (level == NetworkClient)
            return tr("%1 (Network UPS Tools client)").arg(outcome);
        if (level == ModbusClient && !client.isEmpty())
            return tr("%1 (Modbus TLS certificate %2)").arg(outcome, client);
        if (level == ModbusClient)
            return tr("%1 (Modbus TLS client)").arg(outcome);
        if (level == Schedule)
            return tr("%1 (battery test schedule)").arg(outcome);
        if (level < 0 || level > int(AccessLevel::Servicer))
            return outcome;
        return tr("%1 (%2)").arg(outcome, AccessUtils::ToString(AccessLevel(level)));
    }
    const bool known = event < EventVocabulary::Count;
    const bool alarm = (event >= EventVocabulary::UpsAlarmFirst && event < 94)
                       || (event >= EventVocabulary::MonitorAlarmFirst && event < EventVocabulary::ProgramFirst);
    const bool controllerState = event <= 11;
    if (!known)
        return statusName(status);
    if (event == LogEvents::ScheduledTestSkipped) {
        switch (EventStatus::SkipReason(status)) {
        case EventStatus::SkipReason::NotAnswering:
            return tr("Skipped: the unit did not answer");
        case EventStatus::SkipReason::GroupTesting:
            return tr("Skipped: another unit of its group was testing");
        case EventStatus::SkipReason::ChargeUnknown:
            return tr("Skipped: its charge was not known");
        case EventStatus::SkipReason::ChargeLow:
            return tr("Skipped: its charge was under 90 %");
        case EventStatus::SkipReason::MainsLostRecently:
            return tr("Skipped: its mains were lost in the last 24 hours");
        case EventStatus::SkipReason::Missed:
            return tr("Skipped: the program was not running at its time");
        case EventStatus::SkipReason::CommandBusy:
            return tr("Skipped: another command to the unit was under way");
        }
        return tr("Skipped");
    }
    if (event == LogEvents::BatteryVoltageDrop)
        return status == 255 ? tr("255 V or more") : tr("%1 V").arg(status);
    if (event >= EventVocabulary::ProgramFirst)
        return status == Occur ? tr("Occurred") : tr("Unknown");
    switch (status) {
    case Occur:
        return controllerState ? tr("Entered") : alarm ? tr("Occurred") : tr("On");
    case Recover:
        return controllerState ? tr("Left") : alarm ? tr("Cleared") : tr("Off");
    case AtStart:
        return controllerState ? tr("Found at start") : alarm ? tr("Active at start") : tr("On at start");
    default:
        return tr("Unknown");
    }
}

QString LogUtils::eventLogColumnName(int column)
{
    return columnName(EventLogColumns, column);
}

QString LogUtils::parameterColumnShortName(int column)
{
    return columnName(ParameterShortColumns, column);
}

QString LogUtils::parameterColumnLongName(int column)
{
    return columnName(ParameterLongColumns, column);
}
