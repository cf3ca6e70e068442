#pragma once

#include "modbus/RegisterBits.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Short names for live displays: controller states, alarms and working modes, translated in this class's
// context.
class MirroxEnums : public QObject
{
    Q_OBJECT

public:
    static constexpr uint NoConnection = ControllerStates::NoConnection;

    static QString stateName(uint state);
    static QString upsAlarmName(quint64 flag);
    static QString monitorAlarmName(quint16 flag);
    // The names of the defined alarms set in both words, UPS alarms first, lowest bit first; translated, or
    // untranslated for other programs to read.
    static QStringList activeAlarmNames(quint64 upsAlarms, quint16 monitorAlarms);
    static QStringList activeAlarmIdentifiers(quint64 upsAlarms, quint16 monitorAlarms);
    // Every alarm a unit or its monitor can raise.
    static QStringList allAlarmIdentifiers() { return activeAlarmIdentifiers(~quint64(0), 0xFFFF); }
    static QString workingModeName(uint mode);
};
