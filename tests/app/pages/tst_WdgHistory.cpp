#include "pages/PageFixture.h"

#include "history/HistoryPlot.h"
#include "modbus/RegisterBits.h"
#include "pages/WdgHistory.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecord.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

namespace {

const LogEvent Mains = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::MainsVoltAbnormal));
const LogEvent Fan = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::FanFault));

} // namespace

// The History page over logs made for it: unit 1 ("A") and 3 ("C") every minute of the last two hours, one dip of
// unit 1, a mains failure with a transfer to battery and a fan alarm of unit 1.
class TstWdgHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictureAndFigures();
    void zoomShowsLess();
    void wheelAndDragThenBack();
    void keyboardZoomsAndPans();
    void rangeUpToNowFollowsTheClock();
    void savedInEachFormat_data();
    void savedInEachFormat();
    void saveFailureIsTold();
    void alarmMarkLeadsToItsRecord();

private:
    void logRow(qint64 time, int address, double inputA)
    {
        ParameterLogRecord record;
        record.start(QDateTime::fromSecsSinceEpoch(time), quint8(address));
        for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
            record.setValue(key, 50);
        record.setValue(Keys::InVoltageA, inputA);
        m_fixture->core->manager->parameterLogModel()->append(record);
    }
    void logEvent(qint64 time, int address, LogEvent event, quint8 status)
    {
        m_fixture->core->manager->eventLogModel()->append(
            EventLogRecord(QDateTime::fromSecsSinceEpoch(time), quint8(address), event, status), true);
    }
    bool waitForPicture()
    {
        QSignalSpy shown(m_page.get(), &WdgHistory::pictureShown);
        return shown.wait(10000);
    }

    std::unique_ptr<PageFixture> m_fixture;
    std::unique_ptr<WdgHistory> m_page;
    qint64 m_now = 0;
    qint64 m_dip = 0;
    qint64 m_fan = 0;
};

void TstWdgHistory::init()
{
    m_fixture = std::make_unique<PageFixture>();
    m_fixture->devices->addDevice(3, QStringLiteral("C"));
    m_now = QDateTime::currentSecsSinceEpoch();
    const qint64 start = m_now - 2 * 3600;
    for (qint64 t = start; t < m_now; t += 60) {
        logRow(t, 1, 230.0 + (t / 60) % 3);
        logRow(t + 1, 3, 240.0);
    }
    m_dip = start + 3600;
    logRow(m_dip + 30, 1, 150.0);
    logEvent(start + 600, 1, LogUtils::controllerStateEvent(ControllerStates::Online), EventStatus::AtStart);
    logEvent(start + 1200, 1, Mains, EventStatus::Occur);
    logEvent(start + 1201, 1, LogUtils::controllerStateEvent(ControllerStates::AccMode), EventStatus::Occur);
    logEvent(start + 1500, 1, Mains, EventStatus::Recover);
    logEvent(start + 1501, 1, LogUtils::controllerStateEvent(ControllerStates::Online), EventStatus::Occur);
    m_fan = start + 4000;
    logEvent(m_fan, 1, Fan, EventStatus::Occur);
    m_page = std::make_unique<WdgHistory>(m_fixture->core->slotManager.get(), m_fixture->devices.get(),
                                          m_fixture->time.get(), m_fixture->core->manager.get());
    m_page->resize(1200, 700);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QVERIFY(waitForPicture());
}

void TstWdgHistory::cleanup()
{
    m_page.reset();
    m_fixture->finishPending();
    m_fixture.reset();
}

void TstWdgHistory::pictureAndFigures()
{
    // The last 24 hours of unit 1, chosen at first.
    QString figures = m_page->figuresText();
    QVERIFY2(figures.contains(QLatin1String("A (1)")), qPrintable(figures));
    QVERIFY(!figures.contains(QLatin1String("C (3)")));
    QVERIFY2(figures.contains(QLatin1String("Transfers to battery: 1")), qPrintable(figures));
    QVERIFY(figures.contains(QLatin1String("Time on battery: 5 min 0 s (longest 5 min 0 s)")));
    QVERIFY(figures.contains(QLatin1String("Mains failures: 1")));
    QVERIFY(figures.contains(QStringLiteral("%1 1").arg(LogUtils::eventName(Fan))));
    // The dip is in the envelope, however wide a pixel column is.
    QVERIFY2(figures.contains(QLatin1String("minimum 150.0, maximum 232.0")), qPrintable(figures));
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    QVERIFY(plot->graphCount() >= 3);
    QCOMPARE(plot->legend->itemCount(), 1);

    // Unit 3 as well: its own line; the figures copied as shown.
    auto *units = m_page->findChild<QListWidget *>(QStringLiteral("lwUnits"));
    QCOMPARE(units->count(), 2);
    QSignalSpy shown(m_page.get(), &WdgHistory::pictureShown);
    units->item(1)->setCheckState(Qt::Checked);
    QVERIFY(shown.wait(10000));
    figures = m_page->figuresText();
    QVERIFY(figures.contains(QLatin1String("C (3)")));
    QVERIFY(figures.contains(QLatin1String("minimum 240.0, maximum 240.0, mean 240.0")));
    QCOMPARE(plot->legend->itemCount(), 2);
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("btCopyFigures")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), figures);
}

void TstWdgHistory::zoomShowsLess()
{
    // The half hour after the outage: no transfer, no dip.
    QSignalSpy shown(m_page.get(), &WdgHistory::pictureShown);
    m_page->showRange(m_now - 2 * 3600 + 1800, m_now - 2 * 3600 + 3000);
    QVERIFY(shown.wait(10000));
    const QString figures = m_page->figuresText();
    QVERIFY2(figures.contains(QLatin1String("Transfers to battery: 0")), qPrintable(figures));
    QVERIFY(figures.contains(QLatin1String("minimum 230.0, maximum 232.0")));
    // A range with no rows says so.
    m_page->showRange(m_now - 10 * 86400, m_now - 9 * 86400);
    QVERIFY(shown.wait(10000));
    QVERIFY(m_page->findChild<QLabel *>(QStringLiteral("stState"))->text().contains(QLatin1String("no rows")));
}

void TstWdgHistory::wheelAndDragThenBack()
{
    // The axis moved as the wheel and a drag move it: one new picture once it rests, of what the axis shows.
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    QSignalSpy shown(m_page.get(), &WdgHistory::pictureShown);
    const qint64 from = m_now - 2 * 3600 + 1800;
    for (int step = 0; step < 5; ++step)
        plot->xAxis->setRange(double(from - step * 60), double(from + 1200 - step * 60));
    QVERIFY(m_page->isBusy());
    QVERIFY(shown.wait(10000));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(qint64(plot->xAxis->range().lower), from - 240);
    QVERIFY(m_page->figuresText().contains(QLatin1String("Transfers to battery: 0")));
    // A double click goes back to the range chosen.
    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, plot->axisRect()->center());
    QVERIFY(shown.wait(10000));
    QVERIFY(m_page->figuresText().contains(QLatin1String("Transfers to battery: 1")));
    QVERIFY(plot->xAxis->range().size() > 86000);
}

void TstWdgHistory::keyboardZoomsAndPans()
{
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    QVERIFY(plot->focusPolicy() & Qt::TabFocus);
    QSignalSpy shown(m_page.get(), &WdgHistory::pictureShown);
    const QCPRange whole = plot->xAxis->range();
    // The newest rows (up to a minute ago) stay in view, where a zoom about the middle would leave them out.
    QTest::keyClick(plot, Qt::Key_Plus);
    QCOMPARE(plot->xAxis->range().size(), whole.size() / 2);
    QVERIFY(plot->xAxis->range().contains(double(m_now - 120)));
    QVERIFY(plot->xAxis->range().upper <= whole.upper);
    const double zoomed = plot->xAxis->range().center();
    QTest::keyClick(plot, Qt::Key_Right);
    QCOMPARE(plot->xAxis->range().center(), zoomed + whole.size() / 8);
    QTest::keyClick(plot, Qt::Key_Minus);
    QCOMPARE(plot->xAxis->range().size(), whole.size());
    QVERIFY(plot->xAxis->range().contains(double(m_now - 120)));
    // One picture of what the axis shows once it rests.
    QVERIFY(shown.wait(10000));
    const double rested = plot->xAxis->range().lower;
    QVERIFY(rested > whole.lower);
    QTest::keyClick(plot, Qt::Key_Home);
    QVERIFY(shown.wait(10000));
    QCOMPARE(plot->xAxis->range().size(), whole.size());
    // Panned away from the newest rows, a zoom keeps the middle.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(plot, Qt::Key_Left);
    const double middle = plot->xAxis->range().center();
    QTest::keyClick(plot, Qt::Key_Plus);
    QCOMPARE(plot->xAxis->range().center(), middle);
    QTest::keyClick(plot, Qt::Key_Home);
    QVERIFY(shown.wait(10000));
    QCOMPARE(plot->xAxis->range().size(), whole.size());
    QVERIFY(m_page->figuresText().contains(QLatin1String("Transfers to battery: 1")));
    QVERIFY(!plot->accessibleDescription().isEmpty());
}

// "Last 24 hours" ends now, not when it was chosen: later rows come into the picture, as the clock moves on;
// a view the operator zoomed stays where it was put.
void TstWdgHistory::rangeUpToNowFollowsTheClock()
{
    // Whatever load of the log the page began with is over: its end would show the chosen range again.
    QTRY_VERIFY(!m_fixture->core->manager->parameterLogModel()->isLoading());
    qint64 now = m_now;
    m_page->setClock([&now] { return now; });
    m_page->setFollowInterval(20);
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    QVERIFY(m_page->isFollowingNow());
    now = m_now + 600;
    QTRY_COMPARE(qint64(plot->xAxis->range().upper), now);
    QVERIFY(!m_page->figuresText().contains(QLatin1String("maximum 260.0")));
    // Ten minutes on, a row of then: in the picture and the figures.
    now = m_now + 610;
    logRow(m_now + 605, 1, 260.0);
    QTRY_VERIFY2(m_page->figuresText().contains(QLatin1String("maximum 260.0")), qPrintable(m_page->figuresText()));
    QCOMPARE(qint64(plot->xAxis->range().upper), now);

    // Zoomed by the operator: no longer following; the picture of the zoomed view made once it rests.
    QTRY_VERIFY(!m_page->isBusy());
    QTest::keyClick(plot, Qt::Key_Plus);
    QVERIFY(!m_page->isFollowingNow());
    const double zoomed = plot->xAxis->range().upper;
    QTRY_VERIFY(!m_page->isBusy());
    // Its picture is of whole seconds.
    const double upper = plot->xAxis->range().upper;
    QVERIFY(qAbs(upper - zoomed) < 1.0);
    now = m_now + 1200;
    logRow(m_now + 1190, 1, 230.0);
    QTest::qWait(100);
    QCOMPARE(plot->xAxis->range().upper, upper);
}

void TstWdgHistory::savedInEachFormat_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << "png";
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("svg") << "svg";
}

void TstWdgHistory::savedInEachFormat()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("history.") + suffix);
    QSignalSpy notices(m_page.get(), &WdgHistory::noticeReported);
    QVERIFY(m_page->savePicture(name));
    QCOMPARE(notices.count(), 1);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    if (suffix == QLatin1String("png")) {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QCOMPARE(image.size(), plot->size());
    } else if (suffix == QLatin1String("pdf")) {
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.size() > 1000);
    } else {
        QXmlStreamReader svg(bytes);
        int elements = 0;
        bool titled = false;
        while (!svg.atEnd()) {
            svg.readNext();
            if (svg.isStartElement()) {
                ++elements;
                if (svg.name() == QLatin1String("title"))
                    titled = svg.readElementText().contains(QLatin1String("A (1)"));
            }
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QVERIFY(elements > 20);
        QVERIFY(titled);
    }
}

void TstWdgHistory::saveFailureIsTold()
{
    QSignalSpy failures(m_page.get(), &WdgHistory::failureReported);
    QVERIFY(!m_page->savePicture(QStringLiteral("/nonexistent-folder/history.png")));
    QCOMPARE(failures.count(), 1);
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent-folder/history.png")));
    QTemporaryDir dir;
    QVERIFY(!m_page->savePicture(dir.filePath(QStringLiteral("history.bmp"))));
    QCOMPARE(failures.count(), 2);
    QVERIFY(failures.last().at(1).toString().contains(QLatin1String(".png")));
}

void TstWdgHistory::alarmMarkLeadsToItsRecord()
{
    auto *plot = m_page->findChild<QCustomPlot *>(QStringLiteral("plotHistory"));
    const QCPRange values = plot->yAxis->range();
    const QPoint mark(int(plot->xAxis->coordToPixel(double(m_fan))),
                      int(plot->yAxis->coordToPixel(values.upper - values.size() * 0.05)));
    const QString tip = m_page->plot()->alarmsNear(mark);
    QVERIFY2(tip.contains(LogUtils::eventName(Fan)) && tip.contains(QLatin1String("A (1)")), qPrintable(tip));
    // Lower down, over the values, no mark.
    QVERIFY(m_page->plot()->alarmsNear(QPoint(mark.x(), int(plot->yAxis->coordToPixel(values.center())))).isEmpty());
    QSignalSpy chosen(m_page.get(), &WdgHistory::alarmChosen);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, mark);
    QCOMPARE(chosen.count(), 1);
    // The fan alarm is the sixth record of the event log.
    QCOMPARE(chosen.first().at(0).toInt(), 5);
}

QTEST_MAIN(TstWdgHistory)
#include "tst_WdgHistory.moc"
