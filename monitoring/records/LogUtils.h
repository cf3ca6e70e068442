#pragma once

#include "records/LogTypes.h"

#include <QObject>
#include <QString>

// The event-log vocabulary: states and single bits to event codes, event and status names, and the column
// headers of both logs. Texts are identifiers translated in this class's context.
class LogUtils : public QObject
{
    Q_OBJECT

public:
    // The defined bits of each word; the others are ignored everywhere.
    static constexpr quint64 UpsStateMask = 0xFFC00000FFFFF800ULL;
    static constexpr quint64 UpsAlarmMask = 0xFFFFFFC0FFFFFF80ULL;
    static constexpr quint16 MonitorStateMask = 0xFFC0;
    static constexpr quint16 MonitorAlarmMask = 0xFF00;

    static LogEvent controllerStateEvent(uint state);
    // Each takes a value with exactly one bit set; anything else, or an undefined bit, gives 255.
    static LogEvent upsStateEvent(quint64 flag);
    static LogEvent upsAlarmEvent(quint64 flag);
    static LogEvent monitorStateEvent(quint16 flag);
    static LogEvent monitorAlarmEvent(quint16 flag);

    static QString eventName(LogEvent event);
    static QString statusName(quint8 status);
    // The status in the words of its kind of event: a state is entered, a status bit goes on or off, an alarm
    // occurs or clears, a command is sent, carried out or refused at an access level.
    static QString statusName(LogEvent event, quint8 status);
    // The same, naming the network client that gave a command ("mon at 192.0.2.7") when it is known.
    static QString statusName(LogEvent event, quint8 status, const QString &client);
    static QString eventLogColumnName(int column);
    static QString parameterColumnShortName(int column);
    static QString parameterColumnLongName(int column);
};
