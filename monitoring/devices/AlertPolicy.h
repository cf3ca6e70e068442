#pragma once

#include "devices/Alert.h"
#include "devices/UnitStatusBoard.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

// Decides which changes of the units' statuses are worth telling: mains lost and back, battery mode, low
// battery, a UPS or monitor alarm occurring, a unit that stops answering and answers again, and the bus's port
// lost and back. Each condition is told once when it begins and once when it ends, never again while it lasts.
class AlertPolicy : public QObject
{
    Q_OBJECT

public:
    using NameOf = std::function<QString(int address)>;

    explicit AlertPolicy(const NameOf &nameOf, QObject *parent = nullptr);

    // A unit's new status; what it does not hold (a stale reading, alarms not read) changes nothing.
    void onStatus(int address, const UnitStatus &status);
    // What the discharge records say of the unit's battery: its health under 80 %, or predicted to fall under it
    // within ReplaceWarningDays of today.
    void onBatteryHealth(int address, const UnitStatus::Battery &battery, const QDate &today);
    static constexpr int ReplaceWarningDays = 90;
    // The bus's port was lost, closed or opened.
    void onBusChanged(UnitStatusBoard::Bus bus);
    // What the event log last said of a unit before this run: what it still shows at start is not told
    // again.
    void seed(int address, std::optional<uint> controllerState, quint64 upsAlarms, quint16 monitorAlarms);
    // A device no longer listed: what was known of it goes.
    void forget(int address);
    // In a service of several buses: the bus's alerts name it, and its units by their name ("b1-ups3").
    void setBusName(const QString &name) { m_busName = name; }
    // A planned battery test runs on the unit: what is raised meanwhile says so.
    void setPlannedTest(int address, bool planned);

signals:
    void alertRaised(const Alert &alert);

private:
    // "no answer since 14:02:11 (3 s)".
    static QString silenceText(const QDateTime &since);
    struct DeviceState
    {
        bool onBattery = false;
        QVector<UnitAlarm> alarms;
        bool lowBattery = false;
        bool silent = false;
        bool batteryWorn = false;
        bool batteryWearing = false;
    };

    void raise(int address, const QString &event, Alert::Severity severity, const QString &what);

    NameOf m_nameOf;
    QString m_busName;
    QHash<int, DeviceState> m_devices;
    QSet<int> m_plannedTests;
    UnitStatusBoard::Bus m_bus = UnitStatusBoard::Bus::Closed;
};
