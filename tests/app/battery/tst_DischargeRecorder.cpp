#include "devices/ReadingsFixture.h"

#include "battery/DischargeLog.h"
#include "battery/DischargeRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Discharges as the readings show them: an outage, a test (the operator's or the schedule's), one cut short by
// silence, each a record of the log.
class TstDischargeRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void outageFromBatteryToMains();
    void testsAndTheirCause();
    void silenceEndsItIncomplete();
    void heldAcrossTestsWithOutcomeAndDrop();

private:
    // A reading of the state, charge and back-up time; each string at 272 V on mains (floating), at volts (262 V
    // unless given) on battery or testing.
    void reading(uint state, int charge, int minutes, double volts = 262);

    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DischargeLog> m_log;
    std::unique_ptr<DischargeRecorder> m_recorder;
};

void TstDischargeRecorder::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_log = std::make_unique<DischargeLog>(m_dir->filePath(DischargeLog::FileName));
    m_recorder = std::make_unique<DischargeRecorder>(m_site->statuses, m_log.get());
    m_site->start();
    // Every measurement there, on mains.
    m_site->answerAll(1, 4u);
}

void TstDischargeRecorder::cleanup()
{
    m_site->stop();
    m_recorder.reset();
    m_log.reset();
    m_site.reset();
}

void TstDischargeRecorder::reading(uint state, int charge, int minutes, double volts)
{
    const double each = state == 4 ? 272 : volts;
    m_site->page->devices->deviceParameters(1, {Keys::PositiveVoltage}).first()->setValue(each);
    m_site->page->devices->deviceParameters(1, {Keys::NegativeVoltage}).first()->setValue(each);
    m_site->page->devices->deviceParameters(1, {Keys::ChargeLevel}).first()->setValue(charge);
    m_site->page->devices->deviceParameters(1, {Keys::BackupTime}).first()->setValue(minutes);
    // One reading of them all.
    m_site->answer(1, Keys::ControllerState, state);
}

void TstDischargeRecorder::outageFromBatteryToMains()
{
    QSignalSpy recorded(m_recorder.get(), &DischargeRecorder::recorded);
    reading(4, 100, 30);
    QVERIFY(!m_recorder->isRecording(1));
    reading(5, 100, 30);
    reading(5, 90, 27);
    reading(5, 81, 24);
    QVERIFY(m_recorder->isRecording(1));
    QCOMPARE(recorded.count(), 0);
    reading(4, 82, 25);
    QCOMPARE(recorded.count(), 1);
    const QVector<DischargeLog::Record> records = DischargeLog::Read(m_log->path());
    QCOMPARE(records.size(), 1);
    const DischargeLog::Record &record = records.first();
    QCOMPARE(record.unit, 1);
    QCOMPARE(record.cause, DischargeLog::Cause::Outage);
    QVERIFY(record.complete);
    QCOMPARE(*record.predicted, 30);
    QVERIFY(record.samples.size() >= 3);
    QCOMPARE(*record.samples.first().charge, 100);
    QCOMPARE(*record.samples.last().charge, 81);
    QCOMPARE(*record.depth(), 19);
    // The fixture's loads: 42, 37 and 5 %.
    QCOMPARE(*record.load[0], 42.0);
    QVERIFY(*record.samples.last().volts > 0);
}

void TstDischargeRecorder::testsAndTheirCause()
{
    reading(4, 100, 30);
    reading(6, 100, 30);
    reading(6, 95, 28);
    reading(4, 95, 28);
    m_recorder->markTest(1, DischargeLog::Cause::ScheduledTest);
    reading(6, 100, 30);
    // The mains fail during the test: an outage after all.
    reading(4, 99, 30);
    reading(6, 99, 30);
    reading(5, 97, 29);
    reading(4, 97, 29);
    const QVector<DischargeLog::Record> records = DischargeLog::Read(m_log->path());
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).cause, DischargeLog::Cause::Test);
    QCOMPARE(records.at(1).cause, DischargeLog::Cause::ScheduledTest);
    QCOMPARE(records.at(2).cause, DischargeLog::Cause::Outage);
}

void TstDischargeRecorder::silenceEndsItIncomplete()
{
    reading(4, 100, 30);
    reading(5, 100, 30);
    reading(5, 96, 29);
    for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick)
        m_site->statuses->onPingEnded(1, false);
    QVERIFY(!m_recorder->isRecording(1));
    const QVector<DischargeLog::Record> records = DischargeLog::Read(m_log->path());
    QCOMPARE(records.size(), 1);
    QVERIFY(!records.first().complete);
    QCOMPARE(*records.first().samples.last().charge, 96);
}

void TstDischargeRecorder::heldAcrossTestsWithOutcomeAndDrop()
{
    reading(4, 100, 30);
    m_recorder->markTest(1, DischargeLog::Cause::DeepTest);
    m_recorder->hold(1, true);
    // The test's first reading still has the measurements of before it, at the float voltage: not a sample.
    reading(6, 100, 30, 272);
    reading(6, 100, 30);
    reading(6, 80, 24);
    // Between two tests of the deep discharge: still the one discharge.
    reading(4, 80, 24);
    QVERIFY(m_recorder->isRecording(1));
    reading(6, 60, 18, 258.5);
    m_recorder->hold(1, false);
    reading(4, 61, 18);
    const QVector<DischargeLog::Record> records = DischargeLog::Read(m_log->path());
    QCOMPARE(records.size(), 1);
    const DischargeLog::Record &record = records.first();
    QCOMPARE(record.cause, DischargeLog::Cause::DeepTest);
    QCOMPARE(*record.depth(), 40);
    QCOMPARE(record.samples.size(), 3);
    QCOMPARE(record.outcome, QStringLiteral("passed"));
    // Both strings: 544 V on float before the test, 517 V at its lowest.
    QCOMPARE(*record.voltageDrop, 27.0);

    // An outage has no outcome.
    reading(5, 60, 18);
    reading(4, 60, 18);
    const DischargeLog::Record outage = DischargeLog::Read(m_log->path()).last();
    QVERIFY(outage.outcome.isEmpty());
    QVERIFY(!outage.voltageDrop);
}

QTEST_MAIN(TstDischargeRecorder)
#include "tst_DischargeRecorder.moc"
