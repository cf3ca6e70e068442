#pragma once

#include "devices/Alert.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <functional>

class IniSettings;

// Decides which readings are worth telling: mains lost and back, battery mode, low battery, a UPS or monitor
// alarm occurring, and a device that stops answering and answers again. Each condition is told once when it
// begins and once when it ends, never again while it lasts.
class AlertPolicy : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultLowCharge = 20;
    static constexpr int DefaultLowBackupTime = 5;
    // Consecutive polling ticks without an answer before a device is said to be silent.
    static constexpr int SilentTicks = 3;
    // Low battery ends only this far above the thresholds, so that a level hovering at one is told once.
    static constexpr int ChargeHysteresis = 5;
    static constexpr int BackupTimeHysteresis = 2;

    using NameOf = std::function<QString(int address)>;

    explicit AlertPolicy(const NameOf &nameOf, QObject *parent = nullptr);

    // Thresholds from the settings file (group "Alerts"); values out of range give the defaults, and a warning
    // for each is added to warnings.
    void loadThresholds(const IniSettings &settings, QStringList *warnings);
    void setThresholds(int lowCharge, int lowBackupTime);
    int lowCharge() const { return m_lowCharge; }
    int lowBackupTime() const { return m_lowBackupTime; }

    // A value read from a device; keys other than the state, alarm, charge and back-up time are ignored.
    void onValueRead(int address, unsigned long key, const QVariant &value);
    // The end of a polling tick's ping: answered or not.
    void onPingEnded(int address, bool answered);
    // The connection went away or was closed: silence on the bus says nothing about the devices until it is
    // back.
    void onConnectionInterrupted();
    void onConnectionRestored();
    // A device no longer listed: what was known of it goes.
    void forget(int address);

    // Whether the device's battery is low by the thresholds (and not yet back above them with the hysteresis).
    bool isLowBattery(int address) const { return m_devices.value(address).lowBattery; }

signals:
    void alertRaised(const Alert &alert);

private:
    struct DeviceState
    {
        bool stateKnown = false;
        bool onBattery = false;
        bool mainsLost = false;
        quint64 upsAlarms = 0;
        quint16 monitorAlarms = 0;
        int charge = -1;
        int backupTime = -1;
        bool lowBattery = false;
        int missedTicks = 0;
        bool silent = false;
    };

    void raise(int address, const QString &event, Alert::Severity severity, const QString &what);
    void checkBattery(int address, DeviceState &device);

    NameOf m_nameOf;
    QHash<int, DeviceState> m_devices;
    int m_lowCharge = DefaultLowCharge;
    int m_lowBackupTime = DefaultLowBackupTime;
    bool m_connected = true;
};
