/*
 * Runs the battery page inside the whole application, fed from files instead of devices. For every
 * test init() writes a settings file and a log of made-up discharges into a temporary directory,
 * builds the application objects on it and waits until the health board has loaded the log. The
 * tests then select a unit and check what the page's widgets and the device model show. Expected
 * values come from the figures handed to discharge() or from running BatteryHealth::Of over the
 * same records.
 */
#include "battery/BatteryHealth.h"
#include "battery/BatteryHealthBoard.h"
#include "battery/DischargeLog.h"
#include "devices/DeviceModel.h"
#include "pages/WdgBattery.h"
#include "records/CoreManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "util/AccessUtils.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

namespace {

// A discharge of the unit the given days ago, 40 points deep, showing health against a promise of 30 minutes.
DischargeLog::Record discharge(int unit, int daysAgo, double health, int depth = 40)
{
    DischargeLog::Record record;
    record.unit = unit;
    record.cause = DischargeLog::Cause::ScheduledTest;
    record.start = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    record.predicted = 30;
    // Health is the time the discharge took over the time promised for that share of the charge.
    // 40 points of a 30-minute battery are promised 12 minutes, or 720 s, so at a health of 0.86
    // the record lasts 619.2 s.
    const double seconds = 30 * 60.0 * health * depth / 100.0;
    record.end = record.start.addSecs(qint64(seconds));
    record.outcome = QStringLiteral("passed");
    record.voltageDrop = 21.5;
    // The limit lies one step past the end and t is capped at the end, so the last sample falls
    // exactly there. For 619.2 s the steps run up to 620, which is stored as 619.2.
    for (double at = 0; at < seconds + 5; at += 5) {
        const double t = std::min(at, seconds);
        // Without the 1e-9, a rounding error just above a whole number would be lifted to the next
        // point, for instance to 61 instead of 60 at the end of a 40-point discharge.
        const int charge = int(std::ceil(100 - depth * t / seconds - 1e-9));
        record.samples.append({t, charge, 540 - 20 * t / seconds, int(std::lround(30 * charge / 100.0))});
    }
    return record;
}

} // namespace

// The Battery page over discharge records made for it: unit 1's battery fading through four deep discharges, unit
// 2 with one shallow test only.
class TstWdgBattery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void trendAndPredictedDate();
    void unknownWithoutDeepDischarges();
    void deepDischargeForTheMasterOnly();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApplicationObjects> m_objects;
    WdgBattery *m_page = nullptr;
    QVector<DischargeLog::Record> m_records;
};

void TstWdgBattery::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile settings(m_dir->filePath(QStringLiteral("config.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Devices]\nDeviceVector=1, Hall, 2, Lab\n[BatteryTests]\nEnabled=true\n"
                   "Schedule=monthly on tuesday at 10\nGroups=room: 1 2\n");
    settings.close();
    // Unit 1 loses 4 points of health about every 90 days, so a straight line from 86 % meets 80 %
    // roughly 135 days after the newest record. Unit 2's discharge is only 5 points deep.
    m_records = {discharge(1, 270, 0.98), discharge(1, 180, 0.94), discharge(1, 90, 0.90), discharge(1, 1, 0.86),
                 discharge(2, 3, 1.0, 5)};
    QFile log(m_dir->filePath(DischargeLog::FileName));
    QVERIFY(log.open(QIODevice::WriteOnly));
    for (const DischargeLog::Record &record : qAsConst(m_records))
        log.write(record.toJson() + '\n');
    log.close();
    m_objects = std::make_unique<ApplicationObjects>(m_dir->path());
    // The spy has to exist before loading starts. wait() accepts only a signal that arrives while
    // it runs, so the loading has to end from the event loop.
    QSignalSpy loaded(m_objects->batteryHealth, &BatteryHealthBoard::loaded);
    m_objects->startBatteryTests();
    QVERIFY(loaded.wait(5000));
    m_page = m_objects->mainWindow->findChild<WdgBattery *>(QStringLiteral("WdgBattery"));
    QVERIFY(m_page);
}

void TstWdgBattery::cleanup()
{
    // The page belongs to the main window and goes with m_objects, so its pointer is dropped
    // first. The directory is removed last, once the objects built on it are gone.
    m_page = nullptr;
    m_objects.reset();
    m_dir.reset();
}

void TstWdgBattery::trendAndPredictedDate()
{
    m_objects->deviceModel->setCurrentAddress(1);
    // The date depends on the day the test runs, so it is worked out here from the same records.
    // The check below also stops the test before an empty replaceBy could be dereferenced.
    const BatteryHealth::Estimate expected =
        BatteryHealth::Of(m_records, 1, QDate(), QDateTime::currentDateTimeUtc());
    QVERIFY(expected.known && expected.replaceBy);
    auto *health = m_page->findChild<QLabel *>(QStringLiteral("lbHealth"));
    QTRY_VERIFY2(health->text().contains(QStringLiteral("Predicted under 80 % by %1").arg(expected.replaceBy->toString(Qt::ISODate))),
                 qPrintable(health->text()));
    QVERIFY2(health->text().startsWith(QStringLiteral("Health %1 %").arg(std::lround(expected.health * 100))),
             qPrintable(health->text()));
    // The four discharges as points; the line and its band reach the 80 % day.
    QCustomPlot *plot = m_page->plot();
    QCOMPARE(plot->graph(4)->dataCount(), 4);
    QVERIFY(plot->graph(2)->dataCount() > 10);
    // Plot keys are seconds since the epoch, hence the factor 1000 for milliseconds.
    const double lastX = (plot->graph(2)->data()->constEnd() - 1)->key;
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(lastX * 1000), Qt::UTC).date(), *expected.replaceBy);
    QVERIFY((plot->graph(0)->data()->constEnd() - 1)->value > (plot->graph(2)->data()->constEnd() - 1)->value);
    QVERIFY((plot->graph(1)->data()->constEnd() - 1)->value < (plot->graph(2)->data()->constEnd() - 1)->value);
    // The newest discharge first, with what it showed.
    auto *table = m_page->findChild<QTableWidget *>(QStringLiteral("twDischarges"));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("86 %"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Scheduled test"));
    auto *lastTest = m_page->findChild<QLabel *>(QStringLiteral("lbLastTest"));
    QVERIFY2(lastTest->text().contains(QLatin1String("Done and passed")) && lastTest->text().contains(QLatin1String("21.5 V")),
             qPrintable(lastTest->text()));
    auto *schedule = m_page->findChild<QLabel *>(QStringLiteral("lbSchedule"));
    QVERIFY2(schedule->text().contains(QLatin1String("monthly on tuesday at 10 (group room")), qPrintable(schedule->text()));

    // The device list says it too.
    const QString tip = m_objects->deviceModel->data(m_objects->deviceModel->index(0, 0), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("Battery health %1 %").arg(std::lround(expected.health * 100)))
                 && tip.contains(QLatin1String("Next battery test ")),
             qPrintable(tip));
}

void TstWdgBattery::unknownWithoutDeepDischarges()
{
    m_objects->deviceModel->setCurrentAddress(2);
    auto *health = m_page->findChild<QLabel *>(QStringLiteral("lbHealth"));
    // The unit's only record went 5 points down, short of the 20 that count, so neither points nor
    // a line are drawn. The table still lists it.
    QTRY_COMPARE(health->text(),
                 QStringLiteral("Health not known yet: 0 of the 2 discharges deeper than 20 % of charge it needs."));
    QCOMPARE(m_page->plot()->graph(4)->dataCount(), 0);
    QCOMPARE(m_page->plot()->graph(2)->dataCount(), 0);
    auto *table = m_page->findChild<QTableWidget *>(QStringLiteral("twDischarges"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("too shallow"));
    const QString tip = m_objects->deviceModel->data(m_objects->deviceModel->index(0, 1), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QLatin1String("Battery health not known yet")), qPrintable(tip));
}

void TstWdgBattery::deepDischargeForTheMasterOnly()
{
    m_objects->deviceModel->setCurrentAddress(1);
    auto *button = m_page->findChild<QPushButton *>(QStringLiteral("btDeepTest"));
    QTRY_VERIFY(!button->isEnabled());
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    m_objects->coreManager->changeAccessLevel(AccessLevel::Master, QStringLiteral("master123456"));
    QTRY_VERIFY(button->isEnabled());
    // The password is not part of m_objects, so cleanup() would leave it set for whatever runs
    // next.
    AccessUtils::MasterPassword.clear();
}

QTEST_MAIN(TstWdgBattery)
#include "tst_WdgBattery.moc"
