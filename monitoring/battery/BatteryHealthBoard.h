#pragma once

#include "battery/BatteryHealth.h"
#include "battery/DischargeLog.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class DischargeRecorder;
class UnitStatusBoard;

// Each unit's battery as its discharge records tell it: the records read once at start and followed as they are
// made, the health estimate from them, the last test and the last outage. What it finds goes on the unit's status
// (UnitStatus::battery), where every view and service reads it; its own accessors are for the schedule and the
// Battery page.
class BatteryHealthBoard : public QObject
{
    Q_OBJECT

public:
    // The battery date the operator entered for the unit; invalid when none.
    using BatteryDateOf = std::function<QDate(int address)>;
    // Records of a unit kept in memory: years of monthly tests and outages.
    static constexpr int MaxRecordsPerUnit = 500;

    BatteryHealthBoard(DischargeLog *log, const DischargeRecorder *recorder, UnitStatusBoard *statuses,
                       const BatteryDateOf &batteryDateOf, QObject *parent = nullptr);

    // Reads the records in a worker; loaded() when they are in.
    void start();
    bool isLoaded() const { return m_loaded; }
    // The clock the estimates are made at (tests move it).
    void setClock(const std::function<QDateTime()> &now) { m_now = now; }

    BatteryHealth::Estimate estimate(int address) const;
    QVector<DischargeLog::Record> records(int address) const { return m_records.value(address); }
    // The end of the unit's last outage in the records; invalid when none.
    QDateTime lastOutageEnd(int address) const;
    // The start of the unit's last deep discharge; invalid when none.
    QDateTime lastDeepTest(int address) const;
    // The battery date changed, or the day: every unit's estimate again.
    void refreshAll();

signals:
    void loaded();
    // The unit's records or estimate changed.
    void changed(int address);

private:
    void add(const DischargeLog::Record &record);
    void publish(int address);

    UnitStatusBoard *m_statuses;
    BatteryDateOf m_batteryDateOf;
    std::function<QDateTime()> m_now;
    QHash<int, QVector<DischargeLog::Record>> m_records;
    // Records made before the file was read are kept for after it.
    QVector<DischargeLog::Record> m_early;
    bool m_loaded = false;
    DischargeLog *m_log;
    QTimer m_daily;
};
