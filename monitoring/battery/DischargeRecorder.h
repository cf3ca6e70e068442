#pragma once

#include "battery/DischargeLog.h"
#include "devices/UnitStatus.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

class UnitStatusBoard;

// Follows every unit's status and keeps each discharge of its battery (on battery, or testing) as a record of the
// discharge log: begun at the first reading that shows it, a sample at each reading, ended at the first reading
// on mains again, or cut short (incomplete) when the unit stops answering.
class DischargeRecorder : public QObject
{
    Q_OBJECT

public:
    DischargeRecorder(const UnitStatusBoard *statuses, DischargeLog *log, QObject *parent = nullptr);

    // The unit's next test is the schedule's (ScheduledTest) or a deep discharge's (DeepTest), not the operator's.
    void markTest(int address, DischargeLog::Cause cause) { m_marked.insert(address, cause); }
    // The marked test did not begin.
    void clearMark(int address) { m_marked.remove(address); }
    // While held, the unit's discharge goes on through the pauses between the tests of a deep discharge.
    void hold(int address, bool held);
    bool isRecording(int address) const { return m_episodes.contains(address); }
    // A test's outcome as the records name it: "passed", "failed", "stopped"; empty for one not ended.
    static QString OutcomeName(UnitStatus::Test test);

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
        // The battery's volts at the last reading before the discharge: a test's drop is from there.
        std::optional<double> restVolts;
        // Held between two tests: the pauses do not count in the samples' seconds.
        qint64 pausedMs = 0;
        qint64 pauseStartedMs = -1;
    };

    void onStatus(int address, const UnitStatus &status);
    void finish(int address, const UnitStatus *status);

    DischargeLog *m_log;
    QHash<int, Episode> m_episodes;
    QHash<int, DischargeLog::Cause> m_marked;
    QSet<int> m_held;
    QHash<int, double> m_restVolts;
};
