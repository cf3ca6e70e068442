/*
 * Tests batteries on a schedule, unit after unit within each group, and on request runs a deep
 * discharge as a chain of tests down to a set charge. A timer calls check() every 30 seconds,
 * which starts turns and tests and gives up on those that do not end; status updates and command
 * outcomes end the others in between. m_turns holds each group's due time, queue and unit under
 * test, m_deep the deep discharges by address. load() must come before start(), and turns are
 * saved to a file so that a restart goes on with them.
 */
#include "battery/BatteryTestScheduler.h"

#include "battery/BatteryHealthBoard.h"
#include "battery/DischargeRecorder.h"
#include "devices/AlertPolicy.h"
#include "devices/CommandRunner.h"
#include "devices/UnitStatusBoard.h"
#include "messages/MessageHandler.h"
#include "records/CoreManager.h"
#include "util/IniSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

const QString BatteryTestScheduler::StateFileName = QStringLiteral("BatteryTests.json");

namespace {

const QString SettingsGroup = QStringLiteral("BatteryTests");
const QString DefaultSchedule = QStringLiteral("monthly on tuesday at 10");

// Reads a whole number from low to high, both included. An empty value gives the fallback
// silently, anything else unusable gives it with a warning: DeepTestTo=5 is below 10, so the
// default is used.
int boundedSetting(const IniSettings &settings, const QString &key, int fallback, int low, int high,
                   QStringList *warnings)
{
    const QString text = settings.rawValue(SettingsGroup, key).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    warnings->append(BatteryTestScheduler::tr("Battery tests: %1=%2 is not a number from %3 to %4; %5 is used.")
                         .arg(key, text)
                         .arg(low)
                         .arg(high)
                         .arg(fallback));
    return fallback;
}

QJsonArray toArray(const QVector<int> &units)
{
    QJsonArray array;
    for (int unit : units)
        array.append(unit);
    return array;
}

QVector<int> toUnits(const QJsonArray &array)
{
    QVector<int> units;
    for (const QJsonValue &value : array) {
        const int unit = value.toInt();
        if (unit >= 1 && unit <= 247)
            units.append(unit);
    }
    return units;
}

// The records' word, or "not ended" for a test the unit gave up on.
QString outcomeOf(UnitStatus::Test test)
{
    const QString name = DischargeRecorder::OutcomeName(test);
    return name.isEmpty() ? QStringLiteral("not ended") : name;
}

} // namespace

BatteryTestScheduler::BatteryTestScheduler(UnitStatusBoard *statuses, CommandRunner *commands,
                                           CoreManager *coreManager, DischargeRecorder *recorder,
                                           const BatteryHealthBoard *health, AlertPolicy *alerts,
                                           MessageHandler *messages, const QString &statePath, QObject *parent)
    : QObject(parent)
    , m_statuses(statuses)
    , m_commands(commands)
    , m_coreManager(coreManager)
    , m_recorder(recorder)
    , m_health(health)
    , m_alerts(alerts)
    , m_messages(messages)
    , m_statePath(statePath)
    , m_now([] { return QDateTime::currentDateTime(); })
{
    m_timer.setInterval(30 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &BatteryTestScheduler::check);
    connect(statuses, &UnitStatusBoard::statusUpdated, this, &BatteryTestScheduler::onStatus);
    connect(commands, &CommandRunner::finished, this,
            [this](int address, CommandRunner::Command command, quint8 outcome) {
                onCommandFinished(address, int(command), outcome);
            });
    // Every test's volt drop goes into the event log beside its outcome.
    connect(recorder, &DischargeRecorder::recorded, this, [this](const DischargeLog::Record &record) {
        if (record.cause == DischargeLog::Cause::Outage || !record.voltageDrop || !record.complete)
            return;
        // The event carries one byte: a drop of 3.6 is logged as 4, a negative one as 0 and 300 as
        // 255.
        const long volts = std::lround(qMax(0.0, *record.voltageDrop));
        m_coreManager->logEvent(record.unit, LogEvents::BatteryVoltageDrop, quint8(qMin(255L, volts)));
    });
}

// Builds the groups from the settings, then takes up their saved turns. A unit that is not listed
// or is named twice costs a warning and only itself, while a group without a readable schedule is
// dropped whole.
void BatteryTestScheduler::load(const IniSettings &settings, const QVector<int> &units, QStringList *warnings)
{
    m_enabled = settings.getValue(SettingsGroup, QStringLiteral("Enabled"), false).toBool();
    m_groups.clear();
    m_gapSeconds = boundedSetting(settings, QStringLiteral("Gap"), DefaultGapSeconds, 0, 24 * 3600, warnings);
    m_deepIntervalDays =
        boundedSetting(settings, QStringLiteral("DeepTestInterval"), DefaultDeepIntervalDays, 1, 3650, warnings);
    m_deepToCharge = boundedSetting(settings, QStringLiteral("DeepTestTo"), DefaultDeepToCharge, 10, 80, warnings);
    const int duration =
        boundedSetting(settings, QStringLiteral("Duration"), DefaultDuration, 1, MaxDuration, warnings);

    // "room: 1 2 3; annex: 7", or "1 2 3; 7" with the groups numbered.
    QVector<Group> made;
    const QString groupsText = settings.rawValue(SettingsGroup, QStringLiteral("Groups")).trimmed();
    if (groupsText.isEmpty()) {
        made.append({QStringLiteral("all"), units, {}, duration});
    } else {
        const QStringList parts = groupsText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            QString part = parts.at(i).trimmed();
            Group group;
            group.duration = duration;
            // The number is the place in the list, so "room: 1 2; 7" gives the groups room and
            // group2.
            group.name = QStringLiteral("group%1").arg(i + 1);
            const int colon = part.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                group.name = part.left(colon).trimmed();
                part = part.mid(colon + 1);
            }
            static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
            // The name goes into the settings keys after "Schedule." and "Duration.", and is the
            // key of the turn in m_turns and in the state file.
            if (!name.match(group.name).hasMatch()) {
                warnings->append(tr("Battery tests: the group name \"%1\" is not one (letters, digits, - and _); "
                                    "the group is left out.")
                                     .arg(group.name.left(40)));
                continue;
            }
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            for (const QString &text : part.split(separators, Qt::SkipEmptyParts)) {
                bool ok = false;
                const int unit = text.toInt(&ok);
                if (!ok || !units.contains(unit)) {
                    warnings->append(tr("Battery tests: %1 in group %2 is not a listed unit; it is left out.")
                                         .arg(text.left(20), group.name));
                    continue;
                }
                // A unit belongs to one group at most, so that two turns cannot both want to test
                // it.
                const bool elsewhere = std::any_of(made.cbegin(), made.cend(), [unit](const Group &other) {
                    return other.units.contains(unit);
                });
                if (elsewhere || group.units.contains(unit)) {
                    warnings->append(tr("Battery tests: unit %1 is in more than one group; only its first is kept.")
                                         .arg(unit));
                    continue;
                }
                group.units.append(unit);
            }
            made.append(group);
        }
    }
    for (Group &group : made) {
        const QString own = settings.rawValue(SettingsGroup, QStringLiteral("Schedule.") + group.name).trimmed();
        const QString shared = settings.rawValue(SettingsGroup, QStringLiteral("Schedule")).trimmed();
        const QString text = !own.isEmpty() ? own : !shared.isEmpty() ? shared : DefaultSchedule;
        if (!TestSchedule::Parse(text, &group.recurrence)) {
            // A test at a time nobody chose is worse than none.
            warnings->append(tr("Battery tests: the schedule \"%1\" of group %2 is not understood (say, \"monthly "
                                "on tuesday at 10\" or \"every 2 weeks on sunday at 3\"); the group is not tested.")
                                 .arg(text.left(80), group.name));
            continue;
        }
        group.duration = boundedSetting(settings, QStringLiteral("Duration.") + group.name, group.duration, 1,
                                        MaxDuration, warnings);
        if (!group.units.isEmpty())
            m_groups.append(group);
    }
    // Last, because saved turns are matched against the groups just built.
    readState();
}

QDateTime BatteryTestScheduler::nextDue(const QString &group) const
{
    return m_turns.value(group).due;
}

// With the schedule off nothing starts here; requestDeepTest() starts the timer itself when it
// needs it.
void BatteryTestScheduler::start()
{
    if (!m_enabled)
        return;
    publishNext();
    m_timer.start();
    // A turn that fell due while the program was down is dealt with now, not at the first tick.
    check();
}

bool BatteryTestScheduler::isPlannedTest(int address) const
{
    if (m_deep.contains(address))
        return true;
    for (const Turn &turn : m_turns) {
        if (turn.current == address)
            return true;
    }
    return false;
}

void BatteryTestScheduler::check()
{
    const QDateTime now = m_now();
    if (m_enabled) {
        for (Group &group : m_groups)
            advance(group, m_turns[group.name], now);
    }
    // A copy of the keys, because endDeep() removes entries while this loop runs.
    const QList<int> deep = m_deep.keys();
    for (int address : deep) {
        if (m_deep.value(address).sentAt.secsTo(now) > m_deepStepSeconds + EndMarginSeconds)
            endDeep(address, tr("the unit did not end its test"));
    }
}

// One step of a group's turn, taken at each check: start the turn when due, wait for the unit
// under test, wait out the gap, then start the next unit that can be tested. It returns wherever
// it has to wait and picks up there at the next call, as its progress is kept in turn.
void BatteryTestScheduler::advance(Group &group, Turn &turn, const QDateTime &now)
{
    if (!turn.running) {
        if (!turn.due.isValid() || now < turn.due)
            return;
        // A turn found later than this is not caught up: each unit is logged as missed and the
        // next time is worked out from now, not from the time that was missed.
        if (turn.due.secsTo(now) > MaxLatenessSeconds) {
            for (int address : qAsConst(group.units))
                skip(address, EventStatus::SkipReason::Missed,
                     tr("the program was not running at its time (%1)").arg(turn.due.toString(Qt::ISODate)));
            turn.due = TestSchedule::NextDue(group.recurrence, now);
            writeState();
            publishNext();
            return;
        }
        turn.running = true;
        turn.queue = group.units;
        turn.nextAt = now;
        writeState();
    }
    if (turn.current != 0) {
        // onStatus() normally ends the test; this limit is for a unit that falls silent or never
        // reports the end, which would otherwise block its group for good.
        if (turn.sentAt.secsTo(now) <= group.duration + EndMarginSeconds)
            return;
        endTest(turn, turn.current, QStringLiteral("not ended"), now);
    }
    // This holds after the last unit too: the turn is closed only once the gap has passed.
    if (now < turn.nextAt)
        return;
    // Skipped units cost no gap: if 1 is skipped, 2 is tried in the same pass. The loop is left as
    // soon as one test is under way, so a group has one scheduled test at a time.
    while (!turn.queue.isEmpty()) {
        const int address = turn.queue.takeFirst();
        const TestSchedule::UnitState state = stateOf(address, group);
        std::optional<EventStatus::SkipReason> reason = TestSchedule::SkipOf(state, now);
        QString words = TestSchedule::SkipReason(state, now);
        if (!reason && (m_commands->isPending(address) || m_deep.contains(address))) {
            reason = EventStatus::SkipReason::CommandBusy;
            words = tr("another command to the unit is under way");
        }
        if (reason) {
            skip(address, *reason, words);
            continue;
        }
        beginTest(group, turn, address, now);
        if (turn.current != 0) {
            // Saved with the unit already out of the queue: after a restart the turn goes on with
            // the one behind it and does not test this one twice.
            writeState();
            return;
        }
    }
    turn.running = false;
    turn.due = TestSchedule::NextDue(group.recurrence, now);
    writeState();
    publishNext();
    m_messages->addMessage(tr("Scheduled battery tests of group %1 done; the next on %2.")
                               .arg(group.name, turn.due.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                           false);
}

void BatteryTestScheduler::beginTest(const Group &group, Turn &turn, int address, const QDateTime &now)
{
    // The mark and the planned flag come before the command, so they are in place when the first
    // status of the test arrives.
    m_recorder->markTest(address, DischargeLog::Cause::ScheduledTest);
    m_alerts->setPlannedTest(address, true);
    CommandRunner::Requester schedule;
    schedule.via = CommandRunner::Requester::Via::Schedule;
    if (!m_commands->run(address, CommandRunner::Command::StartBatteryTest, group.duration, schedule)) {
        // The flag must not outlive a refused command, or the unit would go on counting as under a
        // planned test.
        m_alerts->setPlannedTest(address, false);
        skip(address, EventStatus::SkipReason::CommandBusy, tr("another command to the unit is under way"));
        return;
    }
    turn.current = address;
    turn.sentAt = now;
    // Until the unit has been seen testing, a status without a test may still be from before the
    // command, so onStatus() does not take it for the end.
    turn.sawTesting = false;
    emit testStarted(address);
}

void BatteryTestScheduler::endTest(Turn &turn, int address, const QString &outcome, const QDateTime &now)
{
    m_alerts->setPlannedTest(address, m_deep.contains(address));
    // The mark set in beginTest() belongs to a test that never started, so it is withdrawn.
    if (outcome == QLatin1String("not started"))
        m_recorder->clearMark(address);
    turn.current = 0;
    // Counted from the end of the test, not its start: ended at 10:02 with a gap of 600, the next
    // may begin at 10:12.
    turn.nextAt = now.addSecs(m_gapSeconds);
    writeState();
    const bool bad = outcome != QLatin1String("passed");
    m_messages->addMessage(tr("Scheduled battery test of unit %1: %2.").arg(address).arg(outcome), bad);
    emit testEnded(address, outcome);
    // With no gap the next unit need not wait for the timer.
    if (m_gapSeconds == 0)
        QTimer::singleShot(0, this, &BatteryTestScheduler::check);
}

TestSchedule::UnitState BatteryTestScheduler::stateOf(int address, const Group &group) const
{
    const UnitStatus status = m_statuses->status(address);
    TestSchedule::UnitState state;
    state.answering = status.link == UnitStatus::Link::Answering && status.fresh;
    state.charge = status.chargePercent;
    state.mainsLostAt = m_mainsLostAt.value(address);
    const QDateTime recorded = m_health->lastOutageEnd(address);
    // The later of the two counts: what this run saw, and what the records hold, which also covers
    // the time before a restart. Seen at 10:05 and recorded until 10:20 gives 10:20.
    if (recorded.isValid() && (!state.mainsLostAt.isValid() || recorded > state.mainsLostAt))
        state.mainsLostAt = recorded;
    for (int other : group.units) {
        if (other != address && (m_statuses->status(other).testing || m_deep.contains(other)))
            state.groupTesting = true;
    }
    return state;
}

void BatteryTestScheduler::skip(int address, EventStatus::SkipReason reason, const QString &words)
{
    m_coreManager->logEvent(address, LogEvents::ScheduledTestSkipped, quint8(reason));
    m_messages->addMessage(tr("Scheduled battery test of unit %1 skipped: %2.").arg(address).arg(words), true);
    emit testSkipped(address, int(reason));
}

void BatteryTestScheduler::onStatus(int address, const UnitStatus &status)
{
    const QDateTime now = m_now();
    // Renewed with each such status, so the time is when the loss was last seen, not when it
    // began.
    if (status.onBattery || status.hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("MainsVoltAbnormal")))
        m_mainsLostAt.insert(address, now);
    // Not testing is an end only when the unit answers and its controller state is known; a lost
    // link must not pass for one.
    const bool ended = status.link == UnitStatus::Link::Answering && status.controllerState && !status.testing;
    for (auto it = m_turns.begin(); it != m_turns.end(); ++it) {
        Turn &turn = it.value();
        if (turn.current != address)
            continue;
        if (status.testing)
            turn.sawTesting = true;
        else if (turn.sawTesting && ended)
            endTest(turn, address, outcomeOf(status.test), now);
    }
    const auto deep = m_deep.find(address);
    if (deep == m_deep.end())
        return;
    if (status.testing) {
        deep->sawTesting = true;
        return;
    }
    if (!deep->sawTesting || !ended)
        return;
    if (status.test != UnitStatus::Test::Passed) {
        endDeep(address, tr("its test %1").arg(outcomeOf(status.test)));
    } else if (status.onBattery || status.lowBattery || !status.chargePercent
               || *status.chargePercent <= m_deepToCharge) {
        // An empty reason means done as planned. With a target of 30, a test ending at 30 % stops
        // here and one ending at 45 % is followed by another; an unknown charge stops too, as
        // nothing would tell when the target is reached.
        endDeep(address, QString());
    } else {
        // Down to the charge asked for, a test at a time.
        deep->sawTesting = false;
        // Both fields are set before sending: the limit in check() runs anew for each test, and
        // onCommandFinished() acts on a refusal only while sawTesting is false.
        deep->sentAt = now;
        if (!sendDeep(address))
            endDeep(address, tr("the unit did not take the next test"));
    }
}

void BatteryTestScheduler::onCommandFinished(int address, int command, quint8 outcome)
{
    if (command != int(CommandRunner::Command::StartBatteryTest) || outcome == EventStatus::CommandCarriedOut)
        return;
    const QDateTime now = m_now();
    for (auto it = m_turns.begin(); it != m_turns.end(); ++it) {
        if (it->current == address && !it->sawTesting)
            endTest(it.value(), address, QStringLiteral("not started"), now);
    }
    if (m_deep.contains(address) && !m_deep.value(address).sawTesting)
        endDeep(address, tr("the unit did not take the test"));
}

// Starts a deep discharge, or returns false with the reason in refusal, which must not be null.
// The checks come before anything is changed; once the entry is in m_deep, a failure is undone
// through endDeep().
bool BatteryTestScheduler::requestDeepTest(int address, const CommandRunner::Requester &requester, QString *refusal)
{
    const QDateTime now = m_now();
    if (m_deep.contains(address)) {
        *refusal = tr("a deep discharge of it is under way");
        return false;
    }
    const QDateTime last = m_health->lastDeepTest(address);
    // With an interval of 30 and the last one on 1 June, a request on 30 June is 29 days on and
    // refused; from 1 July it passes.
    if (last.isValid() && last.daysTo(now) < m_deepIntervalDays) {
        *refusal = tr("its last deep discharge was on %1; the next may be made from %2")
                       .arg(last.toLocalTime().date().toString(Qt::ISODate),
                            last.toLocalTime().date().addDays(m_deepIntervalDays).toString(Qt::ISODate));
        return false;
    }
    // A unit in no group is judged alone, so no other unit's test stands in its way.
    Group alone;
    alone.units = {address};
    for (const Group &group : qAsConst(m_groups)) {
        if (group.units.contains(address))
            alone = group;
    }
    const TestSchedule::UnitState state = stateOf(address, alone);
    if (TestSchedule::SkipOf(state, now)) {
        *refusal = TestSchedule::SkipReason(state, now);
        return false;
    }
    // Deep discharges were ruled out above, so isPlannedTest() can find only a scheduled test
    // here.
    if (m_commands->isPending(address) || isPlannedTest(address)) {
        *refusal = tr("another command to the unit is under way");
        return false;
    }
    // The entry must exist before sendDeep(), which takes the requester from it.
    m_deep.insert(address, Deep{now, false, requester});
    // Its guard against a unit that never ends a test needs the checks, schedule or not.
    if (!m_timer.isActive())
        m_timer.start();
    m_recorder->markTest(address, DischargeLog::Cause::DeepTest);
    // The hold spans the whole chain of tests and is let go in endDeep().
    m_recorder->hold(address, true);
    m_alerts->setPlannedTest(address, true);
    if (!sendDeep(address)) {
        endDeep(address, tr("the unit did not take the test"));
        *refusal = tr("the unit did not take the test");
        return false;
    }
    m_messages->addMessage(tr("Deep discharge of unit %1 begun: tests back to back down to %2 % charge.")
                               .arg(address)
                               .arg(m_deepToCharge),
                           false);
    return true;
}

bool BatteryTestScheduler::sendDeep(int address)
{
    return m_commands->run(address, CommandRunner::Command::StartBatteryTest, m_deepStepSeconds,
                           m_deep.value(address).requester);
}

void BatteryTestScheduler::endDeep(int address, const QString &why)
{
    // Asked before the entry goes. sawTesting is cleared between tests, so for a discharge that
    // stops at a later test the recorder has to be asked as well.
    const bool began = m_deep.value(address).sawTesting || m_recorder->isRecording(address);
    m_deep.remove(address);
    m_recorder->hold(address, false);
    if (!began)
        m_recorder->clearMark(address);
    // With the entry removed, isPlannedTest() is true only if a scheduled test of the unit is
    // under way.
    m_alerts->setPlannedTest(address, isPlannedTest(address));
    if (why.isEmpty())
        m_messages->addMessage(tr("Deep discharge of unit %1 done.").arg(address), false);
    else
        m_messages->addMessage(tr("Deep discharge of unit %1 ended early: %2.").arg(address).arg(why), true);
    emit deepTestEnded(address);
}

void BatteryTestScheduler::publishNext()
{
    for (const Group &group : qAsConst(m_groups)) {
        const Turn turn = m_turns.value(group.name);
        for (int address : group.units) {
            // In a running turn, a unit still queued shows the turn's own time and one already
            // taken shows the time after it: with units 1 2 3 and 2 3 queued, 1 shows the
            // following turn. This matters when a resumed turn is published at start, or when
            // another group's turn ends meanwhile.
            const bool waiting = !turn.running || turn.queue.contains(address);
            m_statuses->setNextTest(address, !m_enabled ? QDateTime()
                                             : waiting   ? turn.due
                                                         : TestSchedule::NextDue(group.recurrence, turn.due));
        }
    }
}

void BatteryTestScheduler::readState()
{
    QJsonObject saved;
    QFile file(m_statePath);
    // A file that is absent, of 1 MiB or more or not valid JSON leaves saved empty, and then every
    // turn is planned anew.
    if (file.open(QIODevice::ReadOnly) && file.size() < 1024 * 1024)
        saved = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("groups")).toObject();
    const QDateTime now = m_now();
    m_turns.clear();
    for (const Group &group : qAsConst(m_groups)) {
        const QJsonObject kept = saved.value(group.name).toObject();
        Turn turn;
        // A turn planned under another schedule or of other units is planned again.
        const bool same = kept.value(QStringLiteral("schedule")).toString() == TestSchedule::Text(group.recurrence)
                          && toUnits(kept.value(QStringLiteral("units")).toArray()) == group.units;
        const QDateTime due = QDateTime::fromString(kept.value(QStringLiteral("due")).toString(), Qt::ISODate);
        if (same && due.isValid()) {
            // Saved in UTC. A time already past is kept, so that advance() starts the turn late or
            // reports it missed.
            turn.due = due.toLocalTime();
            turn.running = kept.value(QStringLiteral("running")).toBool();
            turn.queue = toUnits(kept.value(QStringLiteral("queue")).toArray());
            // The unit under test and the gap are not saved, so a running turn resumes with its
            // queue at once.
            turn.nextAt = now;
        } else {
            turn.due = TestSchedule::NextDue(group.recurrence, now);
        }
        m_turns.insert(group.name, turn);
    }
    if (m_enabled)
        writeState();
}

void BatteryTestScheduler::writeState()
{
    QJsonObject groups;
    for (const Group &group : qAsConst(m_groups)) {
        const Turn turn = m_turns.value(group.name);
        QJsonObject kept;
        kept.insert(QStringLiteral("schedule"), TestSchedule::Text(group.recurrence));
        kept.insert(QStringLiteral("units"), toArray(group.units));
        kept.insert(QStringLiteral("due"), turn.due.toUTC().toString(Qt::ISODate));
        kept.insert(QStringLiteral("running"), turn.running);
        kept.insert(QStringLiteral("queue"), toArray(turn.queue));
        groups.insert(group.name, kept);
    }
    // QSaveFile puts the new text in place only at commit(), so a write that breaks off leaves the
    // former file whole.
    QSaveFile file(m_statePath);
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("groups"), groups}}).toJson();
    QString error;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        error = file.errorString();
    // Told once until it can be written again.
    if (!error.isEmpty() && error != m_stateError)
        m_messages->handleError(-1, tr("The battery test schedule's state was not written to %1: %2").arg(m_statePath, error));
    // A success stores an empty text, so the same failure is told again if it comes back later.
    m_stateError = error;
}
