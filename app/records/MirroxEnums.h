#pragma once

#include <QObject>
#include <QString>

// Short names for live displays: controller states, alarms and working modes, translated in this class's
// context.
class MirroxEnums : public QObject
{
    Q_OBJECT

public:
    static constexpr uint NoConnection = 254;

    static QString stateName(uint state);
    static QString upsAlarmName(quint64 flag);
    static QString monitorAlarmName(quint16 flag);
    // The same names untranslated, for other programs to read; empty for an unknown flag.
    static QString upsAlarmIdentifier(quint64 flag);
    static QString monitorAlarmIdentifier(quint16 flag);
    static QString workingModeName(uint mode);
    // True for a value with exactly one defined alarm bit set.
    static bool isUpsAlarm(quint64 flag);
    static bool isMonitorAlarm(quint16 flag);
};
