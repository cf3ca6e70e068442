#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class DevicePoller;
class UnitStatusBoard;
class UnitStatus;

// What happened to each unit since the program started, as monitoring systems count it: polls and failed
// polls by reason, transfers to battery and the time spent on battery.
class UnitCounters : public QObject
{
    Q_OBJECT

public:
    struct Counts
    {
        quint64 polls = 0;
        // By ExchangeFailure code.
        QHash<int, quint64> failures;
        quint64 transfersToBattery = 0;
        double secondsOnBattery = 0;
    };

    UnitCounters(const UnitStatusBoard *statuses, DevicePoller *poller, QObject *parent = nullptr);

    Counts counts(int address) const { return m_units.value(address).counts; }

private:
    struct Unit
    {
        Counts counts;
        bool stateKnown = false;
        bool onBattery = false;
        QElapsedTimer since;
    };

    void onStatus(int address, const UnitStatus &status);

    const UnitStatusBoard *m_statuses;
    QHash<int, Unit> m_units;
};
