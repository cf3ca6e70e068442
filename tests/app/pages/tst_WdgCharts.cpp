/*
 * Feeds voltage samples into the charts page through the device parameters and checks which curves
 * are visible, how the axes move and when the plots are redrawn. init() builds the page on a core,
 * a hub, a time manager and a model with device 1 as the current one beside device 2. A test sends
 * a sample with answer() and can look at curves and ranges directly afterwards. Redrawing is
 * different: it happens later from the event loop and has to be waited for.
 */
#include "records/CoreManagerFixture.h"

#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "pages/WdgCharts.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QLabel>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

class TstWdgCharts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyDeviceRecordedCurrentShown();
    void failuresAndNoDeviceHide();
    void oldPointsAreDropped();
    void rangeShowsTheEvent_data();
    void rangeShowsTheEvent();
    void drawsOnlyWhileSeen();

private:
    void answer(int address, unsigned long key, const QVariant &value);

    // Declared in the order they are built, because the model, the time manager and the page are
    // given pointers to objects above them. Both cleanup() and the destructor therefore destroy
    // the page first and the core last.
    std::unique_ptr<CoreManagerFixture> m_core;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<DeviceModel> m_devices;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<WdgCharts> m_page;
};

void TstWdgCharts::init()
{
    m_core = std::make_unique<CoreManagerFixture>();
    m_hub = std::make_unique<ConnectionHub>();
    m_devices = std::make_unique<DeviceModel>(m_hub.get(), m_core->slotManager.get(), m_core->messages.get(),
                                              m_core->settings.get());
    m_devices->addDevice(1, QStringLiteral("A"));
    m_devices->addDevice(2, QStringLiteral("B"));
    m_devices->setCurrentAddress(1);
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_devices.get());
    m_page = std::make_unique<WdgCharts>(m_core->slotManager.get(), m_devices.get(), m_time.get());
}

void TstWdgCharts::cleanup()
{
    m_page.reset();
    m_time.reset();
    m_devices.reset();
    m_hub.reset();
    m_core.reset();
}

void TstWdgCharts::answer(int address, unsigned long key, const QVariant &value)
{
    // Setting the value takes the place of a reading from the device. first() needs a parameter to
    // be found, so the tests keep to addresses 1 and 2, which init() adds.
    m_devices->deviceParameters(address, {key}).first()->setValue(value);
}

void TstWdgCharts::everyDeviceRecordedCurrentShown()
{
    QCustomPlot *input = m_page->inputPlot();
    QCOMPARE(input->yAxis->range().lower, 180.0);
    QCOMPARE(input->yAxis->range().upper, 300.0);
    answer(1, Keys::InVoltageA, 231.5);
    answer(2, Keys::InVoltageB, 150.0); // below the visible range, kept all the same
    answer(1, Keys::OutVoltageC, 229.0);
    QCOMPARE(input->graphCount(), 6);
    QCOMPARE(m_page->outputPlot()->graphCount(), 6);
    // The six graphs are three phases for each of two devices. graphs() gives the three of one
    // device, with phase A at 0, B at 1 and C at 2.
    const QVector<QCPGraph *> first = m_page->graphs(input, 1);
    const QVector<QCPGraph *> second = m_page->graphs(input, 2);
    QCOMPARE(first.at(0)->data()->size(), 1);
    QCOMPARE(first.at(0)->data()->begin()->value, 231.5);
    QCOMPARE(second.at(1)->data()->begin()->value, 150.0);
    QCOMPARE(first.at(0)->pen().color(), QColor(40, 110, 255));
    QCOMPARE(first.at(1)->pen().color(), QColor(255, 0, 0));
    QCOMPARE(first.at(2)->pen().color(), QColor(0, 255, 0));
    QVERIFY(first.at(0)->visible());
    QVERIFY(!second.at(1)->visible());
    // The visible window is 60 s wide and ends at the newest sample, give or take a second.
    QCOMPARE(input->xAxis->range().size(), 60.0);
    QVERIFY(qAbs(input->xAxis->range().upper - first.at(0)->data()->begin()->key) < 1);
    QCOMPARE(m_page->graphs(m_page->outputPlot(), 1).at(2)->data()->size(), 1);

    // A screen reader hears the latest values of the unit shown; the other unit's sample is not among them.
    const QString told = input->accessibleDescription();
    QVERIFY2(told.startsWith(QStringLiteral("Latest values at ")) && told.endsWith(QStringLiteral(": phase A 231.5 V")),
             qPrintable(told));
    QVERIFY2(m_page->outputPlot()->accessibleDescription().endsWith(QStringLiteral(": phase C 229.0 V")),
             qPrintable(m_page->outputPlot()->accessibleDescription()));

    // The page says whose traces these are.
    auto *header = m_page->findChild<QLabel *>(QStringLiteral("stCurrentDevice"));
    QCOMPARE(header->text(), QStringLiteral("Device: A (address 1)"));

    // Another current device shows its history at its next sample.
    m_devices->setCurrentAddress(2);
    QCOMPARE(header->text(), QStringLiteral("Device: B (address 2)"));
    answer(2, Keys::InVoltageB, 232.0);
    QVERIFY(!first.at(0)->visible());
    QVERIFY(second.at(1)->visible());
    // Two points: the 150 V sample that came in while unit 1 was current, and the new 232 V.
    QCOMPARE(second.at(1)->data()->size(), 2);
}

void TstWdgCharts::failuresAndNoDeviceHide()
{
    answer(1, Keys::InVoltageA, 231.5);
    const QVector<QCPGraph *> first = m_page->graphs(m_page->inputPlot(), 1);
    QVERIFY(first.at(0)->visible());
    // An error on the ping parameter, not on the voltage itself, is enough to hide the unit's
    // curves. The next good reading brings them back.
    m_devices->deviceParameters(1, {Keys::Ping}).first()->setErrorOccurred(-1, QStringLiteral("timeout"));
    QVERIFY(!first.at(0)->visible());
    // Nothing hidden is read out as a latest value.
    QCOMPARE(m_page->inputPlot()->accessibleDescription(), QStringLiteral("No values"));
    answer(1, Keys::InVoltageA, 231.0);
    QVERIFY(first.at(0)->visible());
    emit m_devices->noCurrentAddress();
    QVERIFY(!first.at(0)->visible());
    // Disconnection keeps the charts.
    m_page->onDisconnect();
    QCOMPARE(first.at(0)->data()->size(), 2);
}

void TstWdgCharts::oldPointsAreDropped()
{
    answer(1, Keys::InVoltageA, 231.5);
    QCPGraph *graph = m_page->graphs(m_page->inputPlot(), 1).at(0);
    const double latest = graph->data()->begin()->key;
    graph->addData(latest - WdgCharts::KeptSeconds - 10, 230.0);
    graph->addData(latest - 3600, 230.0);
    QCOMPARE(graph->data()->size(), 3);
    answer(1, Keys::InVoltageA, 232.0);
    // Still 3, because the new sample came in and the oldest went out. The count would look the
    // same had neither happened, so the first key is checked as well.
    QCOMPARE(graph->data()->size(), 3);
    QVERIFY(graph->data()->begin()->key > latest - WdgCharts::KeptSeconds);
}

void TstWdgCharts::rangeShowsTheEvent_data()
{
    // Samples before the new one, as (seconds before it, volts); then the new sample.
    QTest::addColumn<QVector<QPointF>>("earlier");
    // Entries for these columns are written as doubles, 231.0 and not 231, because a row's value
    // must have exactly the type of its column.
    QTest::addColumn<double>("latest");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("all in range") << QVector<QPointF>{{10, 230}} << 231.0 << 180.0 << 300.0;
    // 0 V is drawn above the axis line.
    QTest::newRow("mains lost") << QVector<QPointF>{{10, 230}} << 0.0 << -10.0 << 300.0;
    // Here the zero is 10 s old and still inside the 60 s window, so the axis stays stretched. In
    // the next row it is 100 s old and no longer counts.
    QTest::newRow("lost a moment ago") << QVector<QPointF>{{20, 230}, {10, 0}} << 230.0 << -10.0 << 300.0;
    QTest::newRow("loss out of the window") << QVector<QPointF>{{100, 0}, {10, 230}} << 230.0 << 180.0 << 300.0;
    QTest::newRow("overvoltage") << QVector<QPointF>{{10, 230}} << 312.0 << 180.0 << 330.0;
}

void TstWdgCharts::rangeShowsTheEvent()
{
    QFETCH(QVector<QPointF>, earlier);
    QFETCH(double, latest);
    QFETCH(double, lower);
    QFETCH(double, upper);
    // This sample only serves to learn the page's present time key. It is cleared again and the
    // history is placed relative to it. The offsets of 10, 20 and 100 s are far enough from 60
    // that the short delay before the real sample does not matter.
    answer(1, Keys::InVoltageA, 230.0);
    QCPGraph *graph = m_page->graphs(m_page->inputPlot(), 1).at(0);
    const double now = graph->data()->begin()->key;
    graph->data()->clear();
    for (const QPointF &sample : earlier)
        graph->addData(now - sample.x(), sample.y());
    answer(1, Keys::InVoltageA, latest);
    const QCPRange range = m_page->inputPlot()->yAxis->range();
    QCOMPARE(range.lower, lower);
    QCOMPARE(range.upper, upper);
    // A device that is not shown does not stretch the range.
    answer(2, Keys::InVoltageA, 0.0);
    QCOMPARE(m_page->inputPlot()->yAxis->range().lower, lower);
}

void TstWdgCharts::drawsOnlyWhileSeen()
{
    QCustomPlot *plot = m_page->inputPlot();
    // The chart's own first drawing, queued when it was made.
    QCoreApplication::processEvents();
    // Made after the queued first drawing has run, so that the counts below start at 0.
    QSignalSpy drawn(plot, &QCustomPlot::afterReplot);
    // Not shown: the samples are kept, nothing is drawn.
    answer(1, Keys::InVoltageA, 230.0);
    answer(1, Keys::InVoltageB, 231.0);
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), 0);
    QCOMPARE(m_page->graphs(plot, 1).at(0)->dataCount(), 1);

    // Shown: drawn once to catch up; then once for a burst of the current device's samples, never for another's.
    m_page->show();
    QTRY_COMPARE(drawn.count(), 1);
    answer(1, Keys::InVoltageA, 229.0);
    answer(1, Keys::InVoltageB, 229.5);
    answer(1, Keys::InVoltageC, 230.5);
    QTRY_COMPARE(drawn.count(), 2);
    answer(2, Keys::InVoltageA, 228.0);
    // QTRY_COMPARE would be satisfied at once by a count that is already 2, so a fixed wait gives
    // an unwanted drawing time to appear.
    QTest::qWait(50);
    QCOMPARE(drawn.count(), 2);

    // Minimised: nothing drawn until the window is back.
    m_page->showMinimized();
    // Minimising is up to the window system and may take effect late. A sample sent before that
    // could still be drawn.
    QTRY_VERIFY(m_page->isMinimized());
    answer(1, Keys::InVoltageA, 232.0);
    QTest::qWait(50);
    QCOMPARE(drawn.count(), 2);
    m_page->showNormal();
    QTRY_COMPARE(drawn.count(), 3);
}

QTEST_MAIN(TstWdgCharts)
#include "tst_WdgCharts.moc"
