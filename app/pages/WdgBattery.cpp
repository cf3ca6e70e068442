/*
 * Draws the battery state of the current unit from scratch whenever something about it may have
 * changed. Signals from the health board, the status board, the scheduler, the device model and
 * CoreManager lead to scheduleShow(), whose timer gathers them into one run of show(). That run
 * reads the sources anew and fills the texts, the five graphs and the table, so the page keeps no
 * battery data of its own. askDeepTest() goes the other way: it asks the operator, then passes the
 * request to the scheduler.
 */
#include "pages/WdgBattery.h"

#include "battery/BatteryHealthBoard.h"
#include "battery/BatteryTestScheduler.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "pages/DeviceHeader.h"
#include "records/CoreManager.h"
#include "util/AccessUtils.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

namespace {

// A free function has no tr() of its own, so the page's is borrowed and the texts share its
// translation context. A value outside the four cases gives an empty text.
QString causeText(DischargeLog::Cause cause)
{
    switch (cause) {
    case DischargeLog::Cause::Outage:
        return WdgBattery::tr("Outage");
    case DischargeLog::Cause::Test:
        return WdgBattery::tr("Operator's test");
    case DischargeLog::Cause::ScheduledTest:
        return WdgBattery::tr("Scheduled test");
    case DischargeLog::Cause::DeepTest:
        return WdgBattery::tr("Deep discharge");
    }
    return QString();
}

// The date ticker counts in seconds since the epoch, as a double. Milliseconds survive as the
// fraction: 1500 ms becomes 1.5.
double plotTime(const QDateTime &at)
{
    return at.toMSecsSinceEpoch() / 1000.0;
}

} // namespace

WdgBattery::WdgBattery(const BatteryHealthBoard *health, BatteryTestScheduler *tests, const UnitStatusBoard *statuses,
                       DeviceModel *deviceModel, CoreManager *coreManager, SlotManager *slotManager,
                       TimeManager *timeManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_health(health)
    , m_tests(tests)
    , m_statuses(statuses)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
    , m_header(new QLabel(this))
    , m_summary(new QLabel(this))
    , m_schedule(new QLabel(this))
    , m_lastTest(new QLabel(this))
    , m_plot(new QCustomPlot(this))
    , m_discharges(new QTableWidget(0, 6, this))
    , m_deepTest(new QPushButton(tr("Deep discharge..."), this))
    , m_showTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("WdgBattery"));
    m_header->setObjectName(QStringLiteral("lbDevice"));
    m_summary->setObjectName(QStringLiteral("lbHealth"));
    m_schedule->setObjectName(QStringLiteral("lbSchedule"));
    m_lastTest->setObjectName(QStringLiteral("lbLastTest"));
    m_plot->setObjectName(QStringLiteral("plotHealth"));
    m_discharges->setObjectName(QStringLiteral("twDischarges"));
    m_deepTest->setObjectName(QStringLiteral("btDeepTest"));
    for (QLabel *label : {m_summary, m_schedule, m_lastTest}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The header label updates itself from here on, which is why show() does not touch it.
    DeviceHeader::Follow(m_header, deviceModel);

    m_plot->setMinimumHeight(220);
    m_plot->setAccessibleName(tr("Battery health over time"));
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
    m_plot->xAxis->setTicker(ticker);
    m_plot->yAxis->setLabel(tr("Health (%)"));
    // 0: upper edge of the band, 1: lower edge filled up to it, 2: the line, 3: 80 %, 4: the discharges.
    for (int i = 0; i < 5; ++i)
        m_plot->addGraph();
    m_plot->graph(0)->setPen(Qt::NoPen);
    m_plot->graph(1)->setPen(Qt::NoPen);
    m_plot->graph(1)->setBrush(QColor(70, 130, 180, 60));
    // Fills the area between graph 1 and graph 0. Both have no pen, so just the band itself is
    // seen, and their order must match the one filled in by show().
    m_plot->graph(1)->setChannelFillGraph(m_plot->graph(0));
    m_plot->graph(2)->setPen(QPen(QColor(70, 130, 180), 2));
    m_plot->graph(3)->setPen(QPen(QColor(200, 60, 60), 1, Qt::DashLine));
    // Discharges are single measurements, so they are drawn as discs with no line joining them.
    m_plot->graph(4)->setLineStyle(QCPGraph::lsNone);
    m_plot->graph(4)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 7));

    m_discharges->setHorizontalHeaderLabels(
        {tr("Start"), tr("Cause"), tr("Depth"), tr("Minutes"), tr("Capacity shown"), tr("Outcome")});
    m_discharges->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_discharges->horizontalHeader()->setStretchLastSection(true);
    m_discharges->verticalHeader()->hide();
    m_discharges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_discharges->setAccessibleName(tr("Discharges of the battery"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_summary);
    layout->addWidget(m_plot, 2);
    layout->addWidget(m_schedule);
    layout->addWidget(m_lastTest);
    layout->addWidget(m_discharges, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_deepTest);
    layout->addLayout(buttons);

    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(0);
    connect(m_showTimer, &QTimer::timeout, this, &WdgBattery::show);
    connect(deviceModel, &DeviceModel::currentAddressChanged, this, &WdgBattery::scheduleShow);
    // The board reports changes of other units too; those need no redraw, since the page shows one
    // unit at a time.
    connect(health, &BatteryHealthBoard::changed, this, [this](int address) {
        if (address == m_deviceModel->currentAddress())
            scheduleShow();
    });
    connect(health, &BatteryHealthBoard::loaded, this, &WdgBattery::scheduleShow);
    connect(statuses, &UnitStatusBoard::batteryChanged, this, [this](int address) {
        if (address == m_deviceModel->currentAddress())
            scheduleShow();
    });
    // Lets the button be enabled again once the test is over; its start is covered by
    // askDeepTest().
    connect(tests, &BatteryTestScheduler::deepTestEnded, this, &WdgBattery::scheduleShow);
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgBattery::scheduleShow);
    connect(m_deepTest, &QPushButton::clicked, this, &WdgBattery::askDeepTest);
    // Fills the page directly, without waiting for the timer, so it has content as soon as it is
    // built.
    show();
}

// Starting a running timer restarts it. Three changes reported in one pass of the event loop
// therefore give one show(), not three.
void WdgBattery::scheduleShow()
{
    m_showTimer->start();
}

// Hides the name of QWidget::show() inside this class: it refreshes the content and does not make
// the widget visible. It clears the old content first, then fills the summary, plot, schedule,
// last test and table in turn.
void WdgBattery::show()
{
    const int address = m_deviceModel->currentAddress();
    // The model may have no unit at the current address; that case ends early below.
    const bool listed = m_deviceModel->deviceByAddress(address) != nullptr;
    // A deep discharge takes an hour or more of the battery's reserve: the master's to decide.
    m_deepTest->setEnabled(listed && m_coreManager->accessLevel() != AccessLevel::User
                           && !m_tests->isDeepTesting(address));
    m_deepTest->setToolTip(m_coreManager->accessLevel() == AccessLevel::User
                               ? tr("A deep discharge needs the master's or servicer's access level")
                               : tr("Tests back to back until the charge is low, to measure the battery's capacity"));
    // Graphs and table are emptied before the early return, so nothing of the previous unit stays
    // on the page when no unit is chosen.
    for (int i = 0; i < 5; ++i)
        m_plot->graph(i)->data()->clear();
    m_discharges->setRowCount(0);
    if (!listed) {
        m_summary->setText(tr("No unit chosen."));
        m_schedule->clear();
        m_lastTest->clear();
        m_plot->replot();
        return;
    }

    const BatteryHealth::Estimate estimate = m_health->estimate(address);
    // Tested before the estimate: while records are still being read, too few discharges would
    // otherwise be reported as a finding.
    if (!m_health->isLoaded()) {
        m_summary->setText(tr("Reading the discharge records..."));
    } else if (!estimate.known) {
        m_summary->setText(tr("Health not known yet: %1 of the %2 discharges deeper than %3 % of charge it needs.")
                               .arg(estimate.points.size())
                               .arg(BatteryHealth::MinDischarges)
                               .arg(BatteryHealth::MinDepth));
    } else {
        // tr() fills %n from the number of points and picks the plural form. Health is a fraction,
        // so 0.874 is shown as 87 %.
        QString text = tr("Health %1 % (± %2) from %n discharge(s).", nullptr, estimate.points.size())
                           .arg(std::lround(estimate.health * 100))
                           .arg(std::lround(estimate.uncertainty * 100));
        // The order matters: a battery already under the limit gets the advice to replace it, even
        // if a predicted day exists. Without such a day the health is taken as not falling.
        if (estimate.health < BatteryHealth::ReplaceBelow)
            text += QLatin1Char(' ') + tr("Under 80 %: the battery should be replaced.");
        else if (estimate.replaceBy)
            text += QLatin1Char(' ') + tr("Predicted under 80 % by %1.").arg(estimate.replaceBy->toString(Qt::ISODate));
        else
            text += QLatin1Char(' ') + tr("Not falling.");
        m_summary->setText(text);
    }

    // The points, and the line with its band from the first point to the 80 % day (or to now).
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const BatteryHealth::Point &point : estimate.points)
        m_plot->graph(4)->addData(plotTime(point.at), point.health * 100);
    // The time axis covers at least 30 days either side of now, so a single point or none still
    // gives a usable range. An older first point moves the left edge back.
    double left = plotTime(now.addDays(-30));
    double right = plotTime(now.addDays(30));
    if (!estimate.points.isEmpty())
        left = std::min(left, plotTime(estimate.points.first().at));
    // A line needs a stretch of time to run over, so one point alone is drawn without line or
    // band.
    if (estimate.known && estimate.points.size() >= 2) {
        // The fit's value at any time: two evaluations of the same estimate at the ends.
        const QDateTime from = estimate.points.first().at;
        QDateTime to = now;
        // The predicted day counts from midnight UTC. Taking the later of it and now keeps the
        // line reaching the present even when that day has passed.
        if (estimate.replaceBy)
            to = std::max(now, QDateTime(*estimate.replaceBy, QTime(0, 0), Qt::UTC));
        // A very slow decline can put the day decades ahead; the ten-year cap keeps the measured
        // points from being squeezed into the left edge.
        to = std::min(to, now.addYears(10));
        const int steps = 40;
        const qint64 span = from.secsTo(to);
        const QVector<DischargeLog::Record> records = m_health->records(address);
        for (int step = 0; step <= steps; ++step) {
            // Gives 41 evenly spaced times, both ends included. Over a span of 4,000,000 s they
            // lie 100,000 s apart. Multiplying before dividing makes the last step land exactly on
            // the end, and the 64-bit span leaves room for the product.
            const QDateTime at = from.addSecs(span * step / steps);
            // The whole estimate is worked out again for each time, from the same records and the
            // same first day, because the uncertainty changes along the line as well as the
            // health. Each refresh thus costs 41 evaluations.
            const BatteryHealth::Estimate there = BatteryHealth::Of(records, address, estimate.points.first().at.date(), at);
            const double x = plotTime(at);
            m_plot->graph(2)->addData(x, there.health * 100);
            m_plot->graph(0)->addData(x, (there.health + there.uncertainty) * 100);
            m_plot->graph(1)->addData(x, (there.health - there.uncertainty) * 100);
        }
        right = std::max(right, plotTime(to));
    }
    // Two points are enough for the level line, which spans the whole visible range. Its 80 is
    // written out here, so a change of BatteryHealth::ReplaceBelow does not move it.
    m_plot->graph(3)->addData(left, 80);
    m_plot->graph(3)->addData(right, 80);
    m_plot->xAxis->setRange(left, right);
    // The vertical range is fixed, so that charts of different units can be compared by eye;
    // values outside 50 to 120 % are not seen.
    m_plot->yAxis->setRange(50, 120);
    m_plot->replot(QCustomPlot::rpQueuedReplot);

    const UnitStatus status = m_statuses->status(address);
    const QVector<BatteryTestScheduler::Group> groups = m_tests->groups();
    QString scheduled;
    // There is no early exit, so for a unit in several groups the last one is described. The time
    // of the next test comes from the unit's status, not from the group.
    for (const BatteryTestScheduler::Group &group : groups) {
        if (group.units.contains(address))
            scheduled = tr("Battery tests %1 (group %2, %3 s each, one unit after another); the next on %4.")
                            .arg(TestSchedule::Text(group.recurrence), group.name)
                            .arg(group.duration)
                            .arg(status.battery.nextTest.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    // The general switch wins over a group found above, since its tests do not run while
    // scheduling is off. Otherwise an empty text means that no group holds the unit.
    if (!m_tests->isEnabled())
        scheduled = tr("No scheduled battery tests: they are off in the settings (group BatteryTests).");
    else if (scheduled.isEmpty())
        scheduled = tr("This unit is in no group of the battery test schedule.");
    m_schedule->setText(scheduled);
    const QString result = status.testResult();
    if (result.isEmpty()) {
        m_lastTest->setText(tr("No battery test recorded."));
    } else {
        QString text = tr("Last test: %1, %2.").arg(result, status.testDate().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // The voltage drop is optional and is mentioned just when the status holds one.
        if (status.battery.lastTestDrop)
            text += QLatin1Char(' ') + tr("The battery fell %1 V.").arg(*status.battery.lastTestDrop, 0, 'f', 1);
        m_lastTest->setText(text);
    }

    const QVector<DischargeLog::Record> records = m_health->records(address);
    const int shown = std::min<int>(ListedDischarges, records.size());
    m_discharges->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        // Records are read from the back, so the last one comes first. With 50 records, row 0
        // shows index 49 and row 19 shows index 30.
        const DischargeLog::Record &record = records.at(records.size() - 1 - row);
        const std::optional<int> depth = record.depth();
        // Not every discharge yields a health point. One without it is still listed, marked as too
        // shallow, and a record without a depth gets an empty cell there.
        const std::optional<BatteryHealth::Point> point = BatteryHealth::PointOf(record);
        const QStringList cells = {
            record.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            causeText(record.cause) + (record.complete ? QString() : tr(" (cut short)")),
            depth ? tr("%1 %").arg(*depth) : QString(),
            QString::number(record.start.secsTo(record.end) / 60.0, 'f', 1),
            point ? tr("%1 %").arg(std::lround(point->health * 100)) : tr("too shallow"),
            record.outcome,
        };
        // The table owns its items, and the rows removed at the start of show() took the old ones
        // with them.
        for (int column = 0; column < cells.size(); ++column)
            m_discharges->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
}

// The address and name are read before the question opens. The request and the messages therefore
// concern the unit named in the question, even if another one becomes current while it is open.
void WdgBattery::askDeepTest()
{
    const int address = m_deviceModel->currentAddress();
    const QString device = m_deviceModel->deviceText(address);
    const auto answer = QMessageBox::question(
        this, tr("Deep discharge"),
        tr("Discharge the battery of %1 with tests back to back until its charge is low?\n\nThe unit keeps its load "
           "on the battery meanwhile, and has less reserve for an outage until it has recharged.")
            .arg(device));
    if (answer != QMessageBox::Yes)
        return;
    QString refusal;
    // The scheduler may turn the request down; it then returns false, and the text it left in
    // refusal goes into the failure message.
    if (m_tests->requestDeepTest(address, CommandRunner::Requester(), &refusal))
        emit noticeReported(tr("Deep discharge of %1 begun.").arg(device));
    else
        emit failureReported(-1, tr("Deep discharge of %1 not begun: %2.").arg(device, refusal));
    // Runs after either answer of the scheduler, so that the button follows isDeepTesting().
    scheduleShow();
}
