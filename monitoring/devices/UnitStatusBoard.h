#pragma once

#include "devices/UnitStatus.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QVariant>

class CommandRunner;
class ConnectionHub;
class IniSettings;
class SlotManager;
class TimeManager;

// The one status of each listed unit. The polling's values are kept as they arrive; when a reading of a unit
// ends, its status is made once from what that reading brought, and every view and service reads it from
// here. A status older than FreshTicks polling ticks has no values: the unit is stale until it answers again.
// A failed read takes its value out of the next status at once.
class UnitStatusBoard : public QObject
{
    Q_OBJECT

public:
    enum class Bus { Closed, Open, Lost };

    static constexpr int FreshTicks = 3;
    // Consecutive polling ticks without an answer before a unit is said to be silent.
    static constexpr int SilentTicks = 3;
    static constexpr int DefaultLowCharge = 20;
    static constexpr int DefaultLowBackupTime = 5;
    // Low battery ends only this far above the thresholds, so that a level hovering at one is told once.
    static constexpr int ChargeHysteresis = 5;
    static constexpr int BackupTimeHysteresis = 2;

    UnitStatusBoard(ConnectionHub *hub, SlotManager *slotManager, TimeManager *timeManager,
                    QObject *parent = nullptr);

    // The low-battery thresholds from the settings file (group "Alerts"); values out of range give the
    // defaults, and a warning for each is added to warnings.
    void loadThresholds(const IniSettings &settings, QStringList *warnings);
    // The commands the units take, for what they change in a status (a battery test stopped).
    void followCommands(const CommandRunner *commands);
    // Percent and minutes under which the battery is low.
    void setLowBatteryThresholds(int lowCharge, int lowBackupMinutes);
    int lowCharge() const { return m_lowCharge; }
    int lowBackupTime() const { return m_lowBackupTime; }

    Bus bus() const { return m_bus; }
    bool isConnected() const { return m_bus == Bus::Open; }
    // The unit's status as of now: its values only while the reading they came from is fresh.
    UnitStatus status(int address) const;
    // A primary of Network UPS Tools told the systems the unit powers to shut down: so every consumer says it, for
    // the rest of the run (as upsd keeps FSD until the driver is restarted).
    void setForcedShutdown(int address);
    // What the discharge records and the schedule say of the unit's battery; batteryChanged tells it.
    void setBatteryHealth(int address, const std::optional<double> &health, double error, const QDate &replaceBy);
    void setLastTest(int address, const QString &result, const QDateTime &ended, const std::optional<double> &drop);
    void setNextTest(int address, const QDateTime &at);
    qint64 freshnessWindow() const;

public slots:
    // A reading of the unit has ended: its status is made from the values it brought.
    void takeReading(int address);
    // The end of a polling tick's ping: answered or not.
    void onPingEnded(int address, bool answered);
    // A unit took a command to stop its battery test: the test that ends next was stopped, not finished.
    void onTestStopAccepted(int address);

signals:
    // The unit has a new status: a reading ended or its link changed.
    void statusUpdated(int address, const UnitStatus &status);
    void busChanged(UnitStatusBoard::Bus bus);
    // The unit's UnitStatus::battery changed (not a reading: statusUpdated is not sent for it).
    void batteryChanged(int address);

private:
    struct Reading
    {
        QVariant value;
        qint64 at = 0;
    };
    struct Unit
    {
        QHash<unsigned long, Reading> readings;
        UnitStatus status;
        // When the status's reading was made, on m_clock; -1 before the first.
        qint64 madeAt = -1;
        // The oldest state value and measurement in the status, on m_clock; -1 without any.
        qint64 statedAt = -1;
        qint64 measuredAt = -1;
        int missedTicks = 0;
        bool lowBattery = false;
        bool alarmDuringTest = false;
        bool stopAccepted = false;
    };

    // The unit's status without what others set on it.
    UnitStatus reading(int address) const;
    void storeSetting(int address, unsigned long key, const QVariant &value);
    void store(int address, unsigned long key, const QVariant &value);
    void drop(int address, unsigned long key);
    QVariant fresh(const Unit &unit, unsigned long key) const;
    void setBus(Bus bus);
    void makeReading(Unit &unit) const;
    void judgeBattery(Unit &unit, UnitStatus &status) const;
    static void followTest(Unit &unit, UnitStatus &status, const UnitStatus &before);
    // A status without a reading, with what outlives readings: the link and the last battery test.
    static UnitStatus carriedOver(const UnitStatus &from);
    static void copyMeasurements(const UnitStatus &from, UnitStatus &to);
    UnitStatus::Link linkOf(const Unit &unit) const;

    TimeManager *m_timeManager;
    QElapsedTimer m_clock;
    QHash<int, Unit> m_units;
    Bus m_bus = Bus::Closed;
    QSet<int> m_forcedShutdown;
    QHash<int, UnitStatus::Battery> m_battery;
    // The units' settings as last read.
    struct Settings
    {
        std::optional<int> volts;
        std::optional<int> hertz;
        std::optional<bool> audibleAlarmBlocked;
    };
    QHash<int, Settings> m_settings;
    int m_lowCharge = DefaultLowCharge;
    int m_lowBackupTime = DefaultLowBackupTime;
};

Q_DECLARE_METATYPE(UnitStatusBoard::Bus)
