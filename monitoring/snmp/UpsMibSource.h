#pragma once

#include "snmp/SnmpSubagent.h"
#include "snmp/UpsMibObjects.h"
#include "devices/UnitStatus.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QVector>

#include <memory>
#include <vector>

class Device;
class DeviceModel;
class UnitStatusBoard;
class QTimer;

// The listed units as an SNMP agent with the standard UPS-MIB serves them: each in its own context, named as the
// unit is for Network UPS Tools ("ups3"), from each unit's status while it is fresh; and the MIB's notifications as the units
// change: upsTrapOnBattery when a unit is on battery (again each minute while it stays there), and
// upsTrapAlarmEntryAdded / Removed as rows come and go in its alarm table.
class UpsMibSource : public QObject
{
    Q_OBJECT

public:
    static constexpr int RefreshInterval = 1000;
    // RFC 1628: upsTrapOnBattery again once a minute while on battery.
    static constexpr qint64 OnBatteryRepeat = 60000;

    UpsMibSource(const DeviceModel *devices, const UnitStatusBoard *statuses,
                 QObject *parent = nullptr);

    // Looks at the units as they are at now (milliseconds since the source was made, the agent's uptime): the
    // objects of each context, and the notifications of what changed since the last look.
    struct Update
    {
        SnmpSubagent::Contexts contexts;
        std::vector<SnmpSubagent::Notification> notifications;
    };
    Update update(qint64 now);
    // Hands an update to the subagent now and every RefreshInterval; with the contexts and notifications of the
    // sources alongside (other buses of the service, their contexts prefixed apart), looked at on this one's clock.
    void publishTo(SnmpSubagent *subagent, const QVector<UpsMibSource *> &alongside = {});

    static QByteArray ContextName(int address);
    // The clock of the objects' time stamps (their sysUpTime), from when the source was made.
    QElapsedTimer clock() const { return m_clock; }
    // Put before every context's name, so that two services under one master agent do not collide ("siteA-"
    // serves "siteA-ups3").
    void setContextPrefix(const QByteArray &prefix) { m_contextPrefix = prefix; }
    QByteArray contextName(int address) const { return m_contextPrefix + ContextName(address); }
    // A prefix may hold letters, digits, "-", "_" and "." (at most MaxPrefixLength).
    static constexpr int MaxPrefixLength = 32;
    static bool IsContextPrefix(const QString &prefix);
    // The well-known alarm an alarm of the unit or its monitor is told as.
    static unsigned long WellKnownAlarm(const QString &identifier);

private:
    QByteArray m_contextPrefix;
    // What is followed of a unit between looks.
    struct Track
    {
        bool onBattery = false;
        qint64 onBatterySince = 0;
        qint64 onBatteryTold = 0;
        // Well-known alarm → its row.
        QMap<unsigned long, UpsMibObjects::Alarm> alarms;
        unsigned long nextAlarmId = 1;
        bool inputBad = false;
        long long inputLineBads = 0;
        UpsMibObjects::Test test;
    };

    // What changed in a unit since the last look.
    struct Events
    {
        bool onBattery = false;
        bool testCompleted = false;
        std::vector<UpsMibObjects::Alarm> added;
        std::vector<UpsMibObjects::Alarm> removed;
    };

    UpsMibObjects::Unit unit(const Device &device, qint64 now, Track *track, Events *events) const;
    // Rows of alarms no longer active are removed; told as removed unless told (quietly) that their truth is
    // just not known any more.
    void followAlarms(const QList<unsigned long> &active, qint64 now, Track *track, Events *events,
                      bool quietly = false) const;
    // True when a test under way ended.
    bool followTest(UnitStatus::Test test, qint64 now, Track *track) const;

    // What each context was last made from: the same unit again is served the same objects, not made anew.
    struct Made
    {
        UpsMibObjects::Unit unit;
        std::shared_ptr<const UpsMibObjects> objects;
    };

    const DeviceModel *m_devices;
    const UnitStatusBoard *m_statuses;
    QHash<QByteArray, Made> m_made;
    QElapsedTimer m_clock;
    QHash<int, Track> m_tracks;
    QTimer *m_timer = nullptr;
};
