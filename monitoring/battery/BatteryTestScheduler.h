#pragma once

#include "battery/TestSchedule.h"
#include "devices/CommandRunner.h"
#include "records/LogTypes.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

class AlertPolicy;
class BatteryHealthBoard;
class CoreManager;
class DischargeRecorder;
class IniSettings;
class MessageHandler;
class UnitStatus;
class UnitStatusBoard;

// Runs the battery tests the settings plan (group "BatteryTests"; off until "Enabled" is set): each group of units
// at its recurrence, its units one after another with a gap between, each test skipped with its reason logged when
// the unit may not test now. What it has begun is kept in a small state file, so that a restart neither runs a
// test twice nor loses the rest of a group's turn. A deep discharge (tests back to back down to a charge) runs only
// when the operator asks for one, and not sooner than the configured interval after the last.
//
//   [BatteryTests]
//   Enabled=true
//   Schedule=monthly on tuesday at 10
//   Duration=30
//   Groups=room: 1 2 3; annex: 7
//   Schedule.annex=weekly on friday at 22
class BatteryTestScheduler : public QObject
{
    Q_OBJECT

public:
    static const QString StateFileName;
    static constexpr int DefaultDuration = 30;
    // The longest test the units take; a deep discharge is made of these.
    static constexpr int MaxDuration = 100;
    static constexpr int DefaultGapSeconds = 120;
    static constexpr int DefaultDeepIntervalDays = 90;
    static constexpr int DefaultDeepToCharge = 40;
    // A turn the program was not running for, found later than this, is skipped rather than run late.
    static constexpr qint64 MaxLatenessSeconds = 6 * 3600;
    // A test not ended this long after its duration is given up on.
    static constexpr int EndMarginSeconds = 120;

    struct Group
    {
        QString name;
        QVector<int> units;
        TestSchedule::Recurrence recurrence;
        int duration = DefaultDuration;
    };

    BatteryTestScheduler(UnitStatusBoard *statuses, CommandRunner *commands, CoreManager *coreManager,
                         DischargeRecorder *recorder, const BatteryHealthBoard *health, AlertPolicy *alerts,
                         MessageHandler *messages, const QString &statePath, QObject *parent = nullptr);

    // The plan from the settings, for these listed units (a group without a "Groups" key: all of them, one after
    // another); a problem with each part not understood is added to warnings and that part left out.
    void load(const IniSettings &settings, const QVector<int> &units, QStringList *warnings);
    bool isEnabled() const { return m_enabled; }
    QVector<Group> groups() const { return m_groups; }
    int gapSeconds() const { return m_gapSeconds; }
    int deepIntervalDays() const { return m_deepIntervalDays; }
    // When the group's next turn is due.
    QDateTime nextDue(const QString &group) const;

    // For tests: the clock and how often the plan is looked at.
    void setClock(const std::function<QDateTime()> &now) { m_now = now; }
    void setCheckInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    void setGapSeconds(int seconds) { m_gapSeconds = seconds; }
    // The length of each test of a deep discharge (MaxDuration unless a test shortens it).
    void setDeepStepSeconds(int seconds) { m_deepStepSeconds = seconds; }

    // Begins following the plan; nothing happens while it is not enabled.
    void start();

    // The operator's deep discharge of the unit, its tests sent as the requester's; false with the reason when it
    // may not be made now.
    bool requestDeepTest(int address, const CommandRunner::Requester &requester, QString *refusal);
    bool isDeepTesting(int address) const { return m_deep.contains(address); }
    // A test of the schedule or a deep discharge runs on the unit now.
    bool isPlannedTest(int address) const;

public slots:
    // Looks at the plan now (the timer's slot).
    void check();

signals:
    void testStarted(int address);
    // outcome: "passed", "failed", "stopped", or "not started" when the unit did not take it.
    void testEnded(int address, const QString &outcome);
    // reason: an EventStatus::SkipReason.
    void testSkipped(int address, int reason);
    void deepTestEnded(int address);

private:
    struct Turn
    {
        // The turn being worked on, or the next one.
        QDateTime due;
        bool running = false;
        QVector<int> queue;
        // The unit testing now, 0 for none, and when it was sent; the next may go from nextAt on.
        int current = 0;
        QDateTime sentAt;
        bool sawTesting = false;
        QDateTime nextAt;
    };
    struct Deep
    {
        QDateTime sentAt;
        bool sawTesting = false;
        CommandRunner::Requester requester;
    };

    void onStatus(int address, const UnitStatus &status);
    void onCommandFinished(int address, int command, quint8 outcome);
    void advance(Group &group, Turn &turn, const QDateTime &now);
    void beginTest(const Group &group, Turn &turn, int address, const QDateTime &now);
    void endTest(Turn &turn, int address, const QString &outcome, const QDateTime &now);
    TestSchedule::UnitState stateOf(int address, const Group &group) const;
    void skip(int address, EventStatus::SkipReason reason, const QString &words);
    bool sendDeep(int address);
    void endDeep(int address, const QString &why);
    void publishNext();
    void readState();
    void writeState();

    UnitStatusBoard *m_statuses;
    CommandRunner *m_commands;
    CoreManager *m_coreManager;
    DischargeRecorder *m_recorder;
    const BatteryHealthBoard *m_health;
    AlertPolicy *m_alerts;
    MessageHandler *m_messages;
    QString m_statePath;
    std::function<QDateTime()> m_now;
    QTimer m_timer;
    bool m_enabled = false;
    QVector<Group> m_groups;
    QHash<QString, Turn> m_turns;
    QHash<int, Deep> m_deep;
    QHash<int, QDateTime> m_mainsLostAt;
    int m_gapSeconds = DefaultGapSeconds;
    int m_deepIntervalDays = DefaultDeepIntervalDays;
    int m_deepToCharge = DefaultDeepToCharge;
    int m_deepStepSeconds = MaxDuration;
    QString m_stateError;
};
