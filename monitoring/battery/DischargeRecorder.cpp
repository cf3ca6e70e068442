/*
 * Builds one discharge record per unit from its stream of status readings. The first reading on
 * battery or testing opens an episode, further ones add samples and load sums, and the first
 * reading of neither closes it, unless the unit is held, when the episode is only paused. A lost
 * link closes it too, as incomplete. Closing works out the means and the test's result, appends
 * the record to the log and announces it. All state is kept by unit address, so units do not
 * affect each other.
 */
#include "battery/DischargeRecorder.h"

#include "devices/UnitStatusBoard.h"

DischargeRecorder::DischargeRecorder(const UnitStatusBoard *statuses, DischargeLog *log, QObject *parent)
    : QObject(parent)
    , m_log(log)
{
    connect(statuses, &UnitStatusBoard::statusUpdated, this, &DischargeRecorder::onStatus);
}

void DischargeRecorder::onStatus(int address, const UnitStatus &status)
{
    const bool recording = m_episodes.contains(address);
    if (status.link != UnitStatus::Link::Answering) {
        // Whatever came after is not known: the record keeps what was seen, marked so.
        if (recording)
            finish(address, nullptr);
        return;
    }
    // A reading without its state says nothing of a discharge either way.
    if (!status.controllerState)
        return;
    // A unit testing counts as discharging even when its mains are present.
    const bool discharging = status.onBattery || status.testing;
    if (!discharging) {
        if (recording && !m_held.contains(address)) {
            finish(address, &status);
        } else if (recording) {
            // Only the first idle reading starts the pause; a negative pauseStartedMs means that
            // none is running. When the hold is lifted, the next idle reading finishes the
            // episode.
            Episode &paused = m_episodes[address];
            if (paused.pauseStartedMs < 0)
                paused.pauseStartedMs = paused.clock.elapsed();
        }
        // The battery's voltage at rest, the baseline for the next episode. The reading that has
        // just closed an episode also counts, but one in a held pause does not, as the episode is
        // still there.
        if (!m_episodes.contains(address) && status.batteryVolts)
            m_restVolts.insert(address, *status.batteryVolts);
        return;
    }
    if (!recording) {
        Episode episode;
        episode.record.unit = address;
        episode.record.start = QDateTime::currentDateTimeUtc();
        using Cause = DischargeLog::Cause;
        // A cause marked beforehand applies only if the discharge begins as a test. The mark is
        // removed either way, so it cannot stick to a later one.
        episode.record.cause = !status.testing ? Cause::Outage : m_marked.value(address, Cause::Test);
        m_marked.remove(address);
        if (status.runtimeSeconds)
            episode.record.predicted = *status.runtimeSeconds / 60;
        // Taken out of the map, so that a baseline serves one episode only; a new one comes from
        // the next idle reading.
        if (m_restVolts.contains(address))
            episode.restVolts = m_restVolts.take(address);
        episode.clock.start();
        m_episodes.insert(address, episode);
    }
    Episode &episode = m_episodes[address];
    // The mains failing during a test makes it an outage.
    if (!status.testing)
        episode.record.cause = DischargeLog::Cause::Outage;
    // The state is read more often than the measurements: a reading still at the float voltage is of a battery not
    // yet, or no longer, under load, and its time is not the discharge's.
    const bool resting = episode.restVolts && *episode.restVolts > 0 && status.batteryVolts
                         && *status.batteryVolts >= *episode.restVolts * 0.99;
    // With 13.6 V at rest the limit is 13.464 V: a reading of 13.5 V is left out and starts a
    // pause, one of 13.4 V is sampled. Without a baseline or a voltage the reading counts as under
    // load.
    if (resting) {
        if (episode.pauseStartedMs < 0)
            episode.pauseStartedMs = episode.clock.elapsed();
        return;
    }
    // Takes the pause out of the sample times: paused from 100 s to 160 s, a reading at 170 s is
    // stored as 110 s.
    if (episode.pauseStartedMs >= 0) {
        episode.pausedMs += episode.clock.elapsed() - episode.pauseStartedMs;
        episode.pauseStartedMs = -1;
    }
    for (int phase = 0; phase < 3; ++phase) {
        // Counted for each phase apart, so a reading that lacks one does not pull its mean down:
        // 40, none, 44 gives 84 / 2 = 42.
        if (status.loadPercent[phase]) {
            episode.loadSum[phase] += *status.loadPercent[phase];
            ++episode.loadCount[phase];
        }
    }
    DischargeLog::Sample sample;
    sample.seconds = (episode.clock.elapsed() - episode.pausedMs) / 1000.0;
    sample.charge = status.chargePercent;
    sample.volts = status.batteryVolts;
    if (status.runtimeSeconds)
        sample.minutesLeft = *status.runtimeSeconds / 60;
    QVector<DischargeLog::Sample> &samples = episode.record.samples;
    samples.append(sample);
    // A long outage is thinned evenly, the first and the newest kept.
    if (samples.size() > DischargeLog::MaxSamples) {
        // Samples come one at a time, so this runs at 601: indices 0, 2, ... 600 leave 301, the
        // newest among them.
        QVector<DischargeLog::Sample> thinned;
        for (int i = 0; i < samples.size(); i += 2)
            thinned.append(samples.at(i));
        if (thinned.last().seconds != sample.seconds)
            thinned.append(sample);
        samples = thinned;
    }
}

// Any other state gives an empty string, and toJson then leaves the outcome out.
QString DischargeRecorder::OutcomeName(UnitStatus::Test test)
{
    switch (test) {
    case UnitStatus::Test::Passed:
        return QStringLiteral("passed");
    case UnitStatus::Test::EndedWithAlarm:
        return QStringLiteral("failed");
    case UnitStatus::Test::Stopped:
        return QStringLiteral("stopped");
    default:
        return QString();
    }
}

// To bridge tests run back to back, the hold must be set before the first idle reading between
// them. finish() clears it, so it lasts for one episode.
void DischargeRecorder::hold(int address, bool held)
{
    if (held)
        m_held.insert(address);
    else
        m_held.remove(address);
}

// A null status means that the link was lost: the record is marked incomplete and a test gets no
// outcome.
void DischargeRecorder::finish(int address, const UnitStatus *status)
{
    // Taken out first, so that onStatus sees no episode afterwards and can store the closing
    // voltage as the new baseline.
    Episode episode = m_episodes.take(address);
    m_held.remove(address);
    // Wall-clock time, pauses included, so end less start can be longer than the last sample's
    // seconds.
    episode.record.end = QDateTime::currentDateTimeUtc();
    episode.record.complete = status != nullptr;
    if (episode.record.cause != DischargeLog::Cause::Outage) {
        if (status)
            episode.record.outcome = OutcomeName(status->test);
        // The drop is measured from the resting voltage, or from the first sample that has one:
        // 13.6 V at rest and 12.4 V at the lowest make 1.2 V.
        std::optional<double> first = episode.restVolts;
        std::optional<double> lowest;
        for (const DischargeLog::Sample &sample : episode.record.samples) {
            if (!sample.volts)
                continue;
            if (!first)
                first = sample.volts;
            lowest = lowest ? qMin(*lowest, *sample.volts) : *sample.volts;
        }
        if (first)
            episode.record.voltageDrop = *first - *lowest;
    }
    // A phase without any reading stays unknown instead of becoming 0.
    for (int phase = 0; phase < 3; ++phase) {
        if (episode.loadCount[phase] > 0)
            episode.record.load[phase] = episode.loadSum[phase] / episode.loadCount[phase];
    }
    QString error;
    if (!m_log->append(episode.record, &error))
        emit writeFailed(tr("Discharge of unit %1 not recorded in %2: %3").arg(address).arg(m_log->path(), error));
    // Sent even when the file could not be written, so listeners still get the record.
    emit recorded(episode.record);
}
