/*
 * Keeps the discharge records by unit and turns them into what the status board shows: health,
 * replacement day and last test. start() has the log read; until its loaded signal comes, new
 * records wait in m_early, then they are merged and all units are published. From then on each
 * recorded discharge is added and its unit published, and a timer publishes everything again every
 * six hours.
 */
#include "battery/BatteryHealthBoard.h"

#include "battery/DischargeRecorder.h"
#include "devices/UnitStatusBoard.h"

#include <algorithm>

namespace {

// In the words UnitStatus::testResult() uses.
QString resultOf(const QString &outcome)
{
    if (outcome == QLatin1String("passed"))
        return QStringLiteral("Done and passed");
    if (outcome == QLatin1String("failed"))
        return QStringLiteral("Done and error");
    if (outcome == QLatin1String("stopped"))
        return QStringLiteral("Aborted");
    // An outcome with no such word gives an empty string, which publish() takes as no result.
    return QString();
}

} // namespace

BatteryHealthBoard::BatteryHealthBoard(DischargeLog *log, const DischargeRecorder *recorder, UnitStatusBoard *statuses,
                                       const BatteryDateOf &batteryDateOf, QObject *parent)
    : QObject(parent)
    , m_statuses(statuses)
    , m_batteryDateOf(batteryDateOf)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_log(log)
{
    connect(recorder, &DischargeRecorder::recorded, this, [this](const DischargeLog::Record &record) {
        if (!m_loaded) {
            m_early.append(record);
            return;
        }
        add(record);
        publish(record.unit);
    });
    connect(m_log, &DischargeLog::loaded, this, [this](const QVector<DischargeLog::Record> &records) {
        for (const DischargeLog::Record &record : records)
            add(record);
        // One the file already had is not added twice.
        for (const DischargeLog::Record &record : qAsConst(m_early)) {
            // A discharge is recognised by its unit and start time, so one both read from the file
            // and kept in m_early counts once.
            const QVector<DischargeLog::Record> &kept = m_records.value(record.unit);
            const bool known = std::any_of(kept.cbegin(), kept.cend(), [&record](const DischargeLog::Record &each) {
                return each.start == record.start;
            });
            if (!known)
                add(record);
        }
        m_early.clear();
        // Set before refreshAll(), which does nothing until the records are in.
        m_loaded = true;
        refreshAll();
        emit loaded();
    });
    // The prediction moves with the days.
    m_daily.setInterval(6 * 3600 * 1000);
    connect(&m_daily, &QTimer::timeout, this, &BatteryHealthBoard::refreshAll);
}

void BatteryHealthBoard::start()
{
    m_log->load();
    m_daily.start();
}

void BatteryHealthBoard::add(const DischargeLog::Record &record)
{
    QVector<DischargeLog::Record> &kept = m_records[record.unit];
    kept.append(record);
    // Records are appended as they come, so those dropped are at the front: the 501st pushes out
    // the first.
    if (kept.size() > MaxRecordsPerUnit)
        kept.remove(0, kept.size() - MaxRecordsPerUnit);
}

BatteryHealth::Estimate BatteryHealthBoard::estimate(int address) const
{
    const QDate batteryDate = m_batteryDateOf ? m_batteryDateOf(address) : QDate();
    return BatteryHealth::Of(m_records.value(address), address, batteryDate, m_now());
}

QDateTime BatteryHealthBoard::lastOutageEnd(int address) const
{
    const QVector<DischargeLog::Record> kept = m_records.value(address);
    // From the back, where the records added last are.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        if (it->cause == DischargeLog::Cause::Outage)
            return it->end;
    }
    return {};
}

QDateTime BatteryHealthBoard::lastDeepTest(int address) const
{
    const QVector<DischargeLog::Record> kept = m_records.value(address);
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        if (it->cause == DischargeLog::Cause::DeepTest)
            return it->start;
    }
    return {};
}

void BatteryHealthBoard::refreshAll()
{
    if (!m_loaded)
        return;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        publish(it.key());
}

void BatteryHealthBoard::publish(int address)
{
    const BatteryHealth::Estimate made = estimate(address);
    // An estimate not yet known goes out as no health, and a missing replacement day as an invalid
    // date.
    m_statuses->setBatteryHealth(address, made.known ? std::optional<double>(made.health) : std::nullopt,
                                 made.uncertainty, made.replaceBy ? *made.replaceBy : QDate());
    const QVector<DischargeLog::Record> kept = m_records.value(address);
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        // Takes the last test with a result; outages and tests without one are passed over, and if
        // none is left setLastTest() is not called.
        if (it->cause != DischargeLog::Cause::Outage && !resultOf(it->outcome).isEmpty()) {
            m_statuses->setLastTest(address, resultOf(it->outcome), it->end, it->voltageDrop);
            break;
        }
    }
    emit changed(address);
}
