/*
 * Turns the state of the listed units into SNMP objects and notifications, one context per unit. A
 * timer set up in publishTo calls update, which walks the device model, builds a value for each
 * unit from the status board, and compares it with what was kept from the look before. That memory
 * lies in m_tracks, by unit address, and m_made, by context name; both are replaced whole at the
 * end of an update. Alarm rows and the battery test are settled in the track before the objects
 * are made, so a notification's bindings agree with the tables served beside it. Times come in as
 * milliseconds and go out as time stamps in hundredths of a second (now / 10).
 */
#include "snmp/UpsMibSource.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "nut/NutDeviceSource.h"
#include "util/AppInfo.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Oid = UpsMibObjects::Oid;

// Appends the suffix to the MIB's root: mib({1, 1, 5, 0}) is the root followed by .1.1.5.0, where
// the last 0 marks the single instance of a scalar object.
Oid mib(std::initializer_list<unsigned long> suffix)
{
    Oid oid = UpsMibObjects::Root();
    oid.insert(oid.end(), suffix);
    return oid;
}

// The notification with the bindings the objects hold now; one the objects lack (not fresh) is left out. Every
// one ends with upsIdentName: only v3 carries the context, and a v1 or v2c manager must still tell the units apart.
SnmpSubagent::Notification notification(const QByteArray &context, const Oid &trap, const UpsMibObjects &objects,
                                        std::vector<Oid> bindings)
{
    SnmpSubagent::Notification made;
    made.context = context;
    made.trap = trap;
    bindings.push_back(mib({1, 1, 5, 0}));
    for (const Oid &oid : bindings) {
        if (const UpsMibObjects::Value *value = objects.get(oid))
            made.bindings.emplace_back(oid, *value);
    }
    return made;
}

// RFC 1628: these two have traps of their own, never upsTrapAlarmEntryAdded or Removed.
bool toldByItsOwnTrap(unsigned long wellKnown)
{
    // Both still get their rows in the alarm table; only the added and removed notifications pass
    // them by.
    return wellKnown == UpsMibObjects::OnBattery || wellKnown == UpsMibObjects::TestInProgress;
}

} // namespace

UpsMibSource::UpsMibSource(const DeviceModel *devices, const UnitStatusBoard *statuses, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_statuses(statuses)
{
    // Started here so that a copy handed out by clock() counts from the same moment as the time
    // stamps made in update.
    m_clock.start();
}

QByteArray UpsMibSource::ContextName(int address)
{
    return NutDeviceSource::UpsName(address).toLatin1();
}

bool UpsMibSource::IsContextPrefix(const QString &prefix)
{
    // An empty prefix passes: it is short enough, and all_of is true of nothing. It stands for no
    // prefix.
    if (prefix.size() > MaxPrefixLength)
        return false;
    // The bound of 128 matters because isLetterOrNumber also accepts letters such as "é"; with
    // ASCII alone the callers' toLatin1 loses nothing.
    return std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') || c == QLatin1Char('_')
               || c == QLatin1Char('.');
    });
}

unsigned long UpsMibSource::WellKnownAlarm(const QString &identifier)
{
    // Several identifiers share one number, so MainsVoltAbnormal and MainsFreqAbnormal together
    // make a single InputBad row. An identifier not listed falls to GeneralFault, and two such
    // alarms share a row as well.
    static const QHash<QString, unsigned long> known = {
        {QStringLiteral("MainsVoltAbnormal"), UpsMibObjects::InputBad},
        {QStringLiteral("MainsFreqAbnormal"), UpsMibObjects::InputBad},
        {QStringLiteral("InputNeutralLineMissing"), UpsMibObjects::InputBad},
        {QStringLiteral("MainsSiteWiringFault"), UpsMibObjects::InputBad},
        {QStringLiteral("Overload"), UpsMibObjects::OutputOverload},
        {QStringLiteral("ParallelOverload"), UpsMibObjects::OutputOverload},
        {QStringLiteral("FanFault"), UpsMibObjects::FanFailure},
        {QStringLiteral("FanPowerFault"), UpsMibObjects::FanFailure},
        {QStringLiteral("BatteryFault"), UpsMibObjects::BatteryBad},
        {QStringLiteral("PositiveBatteryChargerFault"), UpsMibObjects::ChargerFailed},
        {QStringLiteral("NegativeBatteryChargerFault"), UpsMibObjects::ChargerFailed},
        {QStringLiteral("FuseBroken"), UpsMibObjects::FuseFailure},
        {QStringLiteral("InvertorOverTemperature"), UpsMibObjects::TemperatureBad},
        {QStringLiteral("RectifierOverTemperature"), UpsMibObjects::TemperatureBad},
        {QStringLiteral("BatteryOverTemperature"), UpsMibObjects::TemperatureBad},
    };
    return known.value(identifier, UpsMibObjects::GeneralFault);
}

void UpsMibSource::publishTo(SnmpSubagent *subagent, const QVector<UpsMibSource *> &alongside)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(RefreshInterval);
    }
    // A second call reuses the timer. Without this the handler of the first call would stay
    // connected, and each tick would run both.
    m_timer->disconnect();
    // The sources alongside are held as plain pointers, so they must live as long as this timer
    // fires. The subagent is the receiver of the connection below, which ends when the subagent is
    // deleted.
    const auto hand = [this, subagent, alongside] {
        const qint64 now = m_clock.elapsed();
        Update made = update(now);
        for (UpsMibSource *other : alongside) {
            Update more = other->update(now);
            // Moves the entries over by context name, so the sources need prefixes that keep their
            // names apart.
            made.contexts.merge(more.contexts);
            made.notifications.insert(made.notifications.end(), more.notifications.begin(), more.notifications.end());
        }
        // Objects go before notifications: what a manager reads after being told of a change
        // should already show it.
        subagent->setContexts(made.contexts);
        for (const SnmpSubagent::Notification &sent : made.notifications)
            subagent->notify(sent);
    };
    connect(m_timer, &QTimer::timeout, subagent, hand);
    // The first update does not wait for the timer, so the subagent has its contexts a full
    // interval earlier.
    hand();
    m_timer->start();
}

// Each call uses up the changes it finds: a second call with the same status returns the contexts
// but not the same notifications again. Calls must come with a now that does not go back, since
// durations are differences of it.
UpsMibSource::Update UpsMibSource::update(qint64 now)
{
    Update made;
    QHash<int, Track> kept;
    QHash<QByteArray, Made> madeNow;
    for (int column = 0; column < m_devices->columnCount(); ++column) {
        const Device *device = m_devices->device(column);
        if (!device)
            continue;
        // A unit seen for the first time gets a default track, so alarms already active are told
        // as added and a unit already on battery is told as such. The track is a copy, worked on
        // here and stored in kept further down.
        Track track = m_tracks.value(device->address());
        Events events;
        UpsMibObjects::Unit objectsOf = unit(*device, now, &track, &events);
        const QByteArray context = contextName(device->address());
        const auto before = m_made.constFind(context);
        // Unchanged units keep their objects. The comparison takes in the whole value, so a unit
        // on battery gets new ones as its seconds count up. A changed prefix changes the key and
        // also makes them anew.
        const std::shared_ptr<const UpsMibObjects> objects
            = before != m_made.constEnd() && before->unit == objectsOf
                  ? before->objects
                  : std::make_shared<const UpsMibObjects>(objectsOf);
        // The value is moved away here, after the objects were made from it; nothing below may
        // read objectsOf.
        madeNow.insert(context, {std::move(objectsOf), objects});
        // This pointer leads to the inner objects but shares ownership of the whole UpsMibObjects,
        // so what the subagent holds stays alive after m_made has been replaced.
        made.contexts.emplace(context, std::shared_ptr<const SnmpObjects>(objects, &objects->objects()));
        if (events.onBattery) {
            made.notifications.push_back(notification(context, mib({2, 1}), *objects,
                                                      {mib({1, 2, 3, 0}), mib({1, 2, 2, 0}), mib({1, 9, 7, 0})}));
        }
        if (events.testCompleted) {
            // followTest has already closed the test in the track, so these bindings carry the
            // final result and duration.
            made.notifications.push_back(notification(context, mib({2, 2}), *objects,
                                                      {mib({1, 7, 1, 0}), mib({1, 7, 2, 0}), mib({1, 7, 3, 0}),
                                                       mib({1, 7, 4, 0}), mib({1, 7, 5, 0}), mib({1, 7, 6, 0})}));
        }
        const auto alarmNotification = [&](unsigned long trap, const UpsMibObjects::Alarm &alarm) {
            if (toldByItsOwnTrap(alarm.wellKnown))
                return;
            SnmpSubagent::Notification told;
            told.context = context;
            told.trap = mib({2, trap});
            // Built from the alarm itself, not looked up in the objects: a removed row is no
            // longer in the table. The alarm's id is the row index, so id 7 gives ...1.6.2.1.1.7.
            told.bindings = {{mib({1, 6, 2, 1, 1, alarm.id}), SnmpObjects::Value::Number(long(alarm.id))},
                             {mib({1, 6, 2, 1, 2, alarm.id}),
                              SnmpObjects::Value::ObjectId(UpsMibObjects::WellKnownAlarm(alarm.wellKnown))}};
            if (const UpsMibObjects::Value *name = objects->get(mib({1, 1, 5, 0})))
                told.bindings.emplace_back(mib({1, 1, 5, 0}), *name);
            made.notifications.push_back(told);
        };
        for (const UpsMibObjects::Alarm &alarm : events.added)
            alarmNotification(3, alarm);
        for (const UpsMibObjects::Alarm &alarm : events.removed)
            alarmNotification(4, alarm);
        kept.insert(device->address(), track);
    }
    // A unit taken off the list is forgotten with its context.
    m_tracks = kept;
    m_made = madeNow;
    return made;
}

// Three cases decide what happens to the track. Contact lost clears the alarm rows but one; a
// known state follows battery, alarms and test; with neither, the track is left alone and no alarm
// rows are served, so a short gap in the readings does not tell old alarms again.
UpsMibObjects::Unit UpsMibSource::unit(const Device &device, qint64 now, Track *track, Events *events) const
{
    const int address = device.address();
    UpsMibObjects::Unit unit;
    const DeviceIdentity identity = device.identity();
    unit.manufacturer = identity.value(DeviceIdentity::Field::Manufacturer);
    unit.model = identity.value(DeviceIdentity::Field::Model);
    unit.name = device.name();
    unit.attachedDevices = identity.value(DeviceIdentity::Field::AttachedDevices);
    unit.location = identity.value(DeviceIdentity::Field::Location);
    unit.agentVersion = QStringLiteral("Vantrel %1").arg(AppInfo::Version());
    unit.lowBatteryMinutes = m_statuses->lowBackupTime();

    const UnitStatus status = m_statuses->status(address);
    unit.controllerState = status.controllerState;
    unit.nominalVolts = status.nominalVolts;
    unit.nominalHertz = status.nominalHertz;
    unit.audibleAlarmBlocked = status.audibleAlarmBlocked;
    // Silent, or its bus lost; not a bus not yet opened (at start) or closed on purpose.
    unit.communicationsLost = status.link == UnitStatus::Link::Silent
                              || (status.link == UnitStatus::Link::NotConnected
                                  && m_statuses->bus() == UnitStatusBoard::Bus::Lost);
    unit.outputSource = UpsMibObjects::OutputSource(status);
    // Whole minutes, rounded down: 119 seconds give 1 and 59 give 0.
    if (status.runtimeSeconds)
        unit.minutesRemaining = *status.runtimeSeconds / 60;
    unit.chargePercent = status.chargePercent;
    unit.batteryVolts = status.batteryVolts;
    for (int line = 0; line < 3; ++line) {
        unit.inputVolts[line] = status.inputVolts[line];
        unit.outputVolts[line] = status.outputVolts[line];
        unit.loadPercent[line] = status.loadPercent[line];
    }
    unit.outputHertz = status.outputHertz;
    if (status.controllerState && status.outputOn && status.outputHertz) {
        // On the bypass the output is the bypass line.
        if (status.onBypass) {
            unit.bypassHertz = status.outputHertz;
            for (int line = 0; line < 3; ++line)
                unit.bypassVolts[line] = status.outputVolts[line];
        }
    }
    unit.inputHertz = status.inputHertz();

    if (unit.communicationsLost) {
        // What else is wrong with it is not known now: those rows go, untold, and come back as new when it answers.
        followAlarms({UpsMibObjects::CommunicationsLost}, now, track, events, true);
        for (const UpsMibObjects::Alarm &alarm : qAsConst(track->alarms))
            unit.alarms.push_back(alarm);
        // A unit that answers again while still on battery is told at once and counts its seconds
        // from zero. The input flag and the test are kept, so an input still bad is not counted
        // twice.
        track->onBattery = false;
    } else if (status.controllerState) {
        const bool onBattery = status.onBattery;
        // Gone on battery at 10000 ms, a unit is told then, not at 69000, and again at 70000. The
        // repeat moves only onBatteryTold; onBatterySince stays, so the seconds go on to 60.
        if (onBattery && (!track->onBattery || now - track->onBatteryTold >= OnBatteryRepeat)) {
            if (!track->onBattery)
                track->onBatterySince = now;
            track->onBatteryTold = now;
            events->onBattery = true;
        }
        track->onBattery = onBattery;
        unit.secondsOnBattery = onBattery ? (now - track->onBatterySince) / 1000 : 0;

        if (status.alarmsKnown) {
            QList<unsigned long> active;
            for (const UnitAlarm &alarm : status.alarms)
                active << WellKnownAlarm(alarm.identifier);
            if (onBattery)
                active << UpsMibObjects::OnBattery;
            // Judged from the unit value being built, so the runtime, charge and low-battery limit
            // must have been filled in above.
            if (UpsMibObjects::BatteryStatus(unit) == 3)
                active << UpsMibObjects::LowBattery;
            if (status.onBypass)
                active << UpsMibObjects::OnBypass;
            if (status.testing)
                active << UpsMibObjects::TestInProgress;
            if (!status.outputOn)
                active << UpsMibObjects::OutputOff;
            followAlarms(active, now, track, events);
            const bool inputBad = active.contains(UpsMibObjects::InputBad);
            // Counts the change from good to bad, not the looks: an input bad for ten looks adds
            // one, and so do two mains alarms that overlap.
            if (inputBad && !track->inputBad)
                ++track->inputLineBads;
            track->inputBad = inputBad;
            for (const UpsMibObjects::Alarm &alarm : qAsConst(track->alarms))
                unit.alarms.push_back(alarm);
            // The track is ordered by well-known number, the table by row id, which is the order
            // in which the alarms arose.
            std::sort(unit.alarms.begin(), unit.alarms.end(),
                      [](const UpsMibObjects::Alarm &a, const UpsMibObjects::Alarm &b) { return a.id < b.id; });
        }
        // Outside the alarms' condition: a test is followed even while the alarms are not known.
        events->testCompleted = followTest(status.test, now, track);
    }
    unit.inputLineBads = track->inputLineBads;
    unit.test = track->test;
    // None this run: the last one the discharge records hold, before the agent's time (no start time).
    if (unit.test.result == UpsMibObjects::TestResult::NoTests && !status.battery.lastTestResult.isEmpty()) {
        using Result = UpsMibObjects::TestResult;
        const QString &said = status.battery.lastTestResult;
        // Only these two texts are recognized; anything else counts as a warning, so an unfamiliar
        // outcome is not served as a pass. The result goes into the unit value and not the track,
        // so a test in this run takes its place.
        unit.test.result = said == QLatin1String("Done and passed") ? Result::DonePass
                           : said == QLatin1String("Aborted")       ? Result::Aborted
                                                                    : Result::DoneWarning;
        unit.test.detail = QCoreApplication::translate("UpsMibSource", "Battery test of %1: %2")
                               .arg(status.battery.lastTestEnded.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                    said);
        if (status.battery.lastTestDrop)
            unit.test.detail += QCoreApplication::translate("UpsMibSource", ", battery fell %1 V")
                                    .arg(*status.battery.lastTestDrop, 0, 'f', 1);
    }
    // Both in hundredths of a second: started at 600 and looked at when now is 9000 ms, the test
    // has run 300.
    if (unit.test.result == UpsMibObjects::TestResult::InProgress)
        unit.test.elapsed = now / 10 - unit.test.started;
    return unit;
}

// Brings the rows in line with the active list, old ones out first and then new ones in. A number
// listed twice makes one row, because the second finds the first already there.
void UpsMibSource::followAlarms(const QList<unsigned long> &active, qint64 now, Track *track, Events *events,
                                bool quietly) const
{
    for (auto row = track->alarms.begin(); row != track->alarms.end();) {
        if (active.contains(row.key())) {
            ++row;
            continue;
        }
        if (!quietly)
            events->removed.push_back(row.value());
        // erase returns the row after the erased one, so the loop must not step on again here.
        row = track->alarms.erase(row);
    }
    for (unsigned long wellKnown : active) {
        if (track->alarms.contains(wellKnown))
            continue;
        // Ids only count up while the unit is followed: an alarm that goes and comes back gets a
        // new row id and a new time.
        const UpsMibObjects::Alarm alarm{track->nextAlarmId++, wellKnown, now / 10};
        track->alarms.insert(wellKnown, alarm);
        events->added.push_back(alarm);
    }
}

bool UpsMibSource::followTest(UnitStatus::Test outcome, qint64 now, Track *track) const
{
    using Result = UpsMibObjects::TestResult;
    UpsMibObjects::Test &test = track->test;
    if (outcome == UnitStatus::Test::InProgress) {
        // Only the first look at a running test sets its start; later looks must leave it, or the
        // elapsed time would begin again.
        if (test.result != Result::InProgress)
            test = {Result::InProgress, now / 10, 0,
                    QCoreApplication::translate("UpsMibSource", "Battery test in progress")};
        return false;
    }
    // An end counts only after the test was seen running. As the result is then no longer
    // InProgress, the same outcome read at the next look returns false, and completion is told
    // once.
    if (test.result != Result::InProgress)
        return false;
    // Fixed now, because unit() brings the elapsed time up to date only while the test is in
    // progress.
    test.elapsed = now / 10 - test.started;
    // The unit tells no result of its own: an alarm during the test is the only sign of one that did not pass.
    if (outcome == UnitStatus::Test::Stopped) {
        test.result = Result::Aborted;
        test.detail = QCoreApplication::translate("UpsMibSource", "Battery test stopped by a command");
    } else if (outcome == UnitStatus::Test::EndedWithAlarm) {
        test.result = Result::DoneWarning;
        test.detail = QCoreApplication::translate("UpsMibSource", "Battery test ended with an alarm");
    } else {
        test.result = Result::DonePass;
        test.detail = QCoreApplication::translate("UpsMibSource", "Battery test ended without an alarm");
    }
    return true;
}
