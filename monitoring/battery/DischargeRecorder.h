#pragma once

#include "battery/DischargeLog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

class UnitStatus;
class UnitStatusBoard;

// Follows every unit's status and keeps each discharge of its battery (on battery, or testing) as a record of the
// discharge log: begun at the first reading that shows it, a sample at each reading, ended at the first reading
// on mains again, or cut short (incomplete) when the unit stops answering.
class DischargeRecorder : public QObject
{
    Q_OBJECT

public:
    DischargeRecorder(const UnitStatusBoard *statuses, DischargeLog *log, QObject *parent = nullptr);

    // The unit's next test is the schedule's, not the operator's.
    void markScheduledTest(int address) { m_scheduled.insert(address); }
    bool isRecording(int address) const { return m_episodes.contains(address); }

signals:
    void recorded(const DischargeLog::Record &record);
    void writeFailed(const QString &error);

private:
    struct Episode
    {
        DischargeLog::Record record;
        QElapsedTimer clock;
        std::array<double, 3> loadSum{};
        std::array<int, 3> loadCount{};
    };

    void onStatus(int address, const UnitStatus &status);
    void finish(int address, bool complete);

    DischargeLog *m_log;
    QHash<int, Episode> m_episodes;
    QSet<int> m_scheduled;
};
