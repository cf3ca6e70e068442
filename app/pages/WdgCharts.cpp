/*
 * Collects phase voltages in two charts, with three graphs per device address in each. Values
 * arrive through the setters that registerAll() puts into the slot manager, and addSample() stores
 * them for every address but moves and redraws a chart just for the current one. Visibility
 * decides which device is seen, so switching devices loses no data. Drawing goes through redraw(),
 * which only notes that the page is behind while nobody can see it; catchUp() draws later, when
 * the page is shown or its window changes state.
 */
#include "pages/WdgCharts.h"

#include "pages/DeviceHeader.h"

#include <cmath>

#include "ui_WdgCharts.h"

#include "devices/DeviceModel.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "records/LogTime.h"

#include <QDateTime>

#include <qcustomplot.h>
#include <QLocale>

namespace {

// The position is the phase number: ensureGraphs() creates graphs in this order, and addSample()
// picks them by the same index.
const QColor PhaseColours[] = {QColor(40, 110, 255), QColor(255, 0, 0), QColor(0, 255, 0)};

// Local time in seconds: keys grow across midnight, so days never mix in one graph.
double now()
{
    return double(LogTime::LocalSeconds(QDateTime::currentSecsSinceEpoch()));
}

} // namespace

WdgCharts::WdgCharts(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgCharts>())
    , m_deviceModel(deviceModel)
{
    m_ui->setupUi(this);
    DeviceHeader::Follow(m_ui->stCurrentDevice, m_deviceModel);
    // Must follow setupUi(), because the setters capture pointers to the two charts.
    registerAll();
    setUpPlot(m_ui->plotInput);
    setUpPlot(m_ui->plotOutput);
    m_ui->plotInput->setAccessibleName(tr("Input voltage chart"));
    m_ui->plotOutput->setAccessibleName(tr("Output voltage chart"));
    describe(m_ui->plotInput);
    describe(m_ui->plotOutput);
}

WdgCharts::~WdgCharts() = default;

QCustomPlot *WdgCharts::inputPlot() const
{
    return m_ui->plotInput;
}

QCustomPlot *WdgCharts::outputPlot() const
{
    return m_ui->plotOutput;
}

// An address without graphs gives an empty vector. Any chart other than the input one counts as
// the output chart.
QVector<QCPGraph *> WdgCharts::graphs(QCustomPlot *plot, int address) const
{
    return (plot == m_ui->plotInput ? m_inputGraphs : m_outputGraphs).value(address);
}

void WdgCharts::setUpPlot(QCustomPlot *plot)
{
    // Keys are local times in seconds, shown as times of day.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    // The keys already contain the local offset, so they are formatted as UTC. At two hours ahead
    // of UTC, a sample taken at 14:00 would otherwise be labelled 16:00.
    ticker->setDateTimeSpec(Qt::UTC);
    plot->xAxis->setTicker(ticker);
    plot->axisRect()->setupFullAxesBox(false);
    plot->yAxis->setRange(180, 300);
    // The full axes box is set up without linked ranges, so the top and right axes are made to
    // follow the main ones here.
    connect(plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), plot->xAxis2,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(plot->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), plot->yAxis2,
            QOverload<const QCPRange &>::of(&QCPAxis::setRange));
}

void WdgCharts::registerAll()
{
    connect(m_deviceModel, &DeviceModel::noCurrentAddress, this, &WdgCharts::hideAll);
    m_slotManager->registerSetterSlot(Keys::Ping, RegisterType::CurrentDevice, {}, [this](int) { hideAll(); });
    const struct
    {
        unsigned long key;
        bool input;
        int phase;
    } charted[] = {
        {Keys::InVoltageA, true, 0},   {Keys::InVoltageB, true, 1},   {Keys::InVoltageC, true, 2},
        {Keys::OutVoltageA, false, 0}, {Keys::OutVoltageB, false, 1}, {Keys::OutVoltageC, false, 2},
    };
    for (const auto &entry : charted) {
        QCustomPlot *plot = entry.input ? m_ui->plotInput : m_ui->plotOutput;
        Graphs *graphs = entry.input ? &m_inputGraphs : &m_outputGraphs;
        // The setters run after this function has returned and its table is gone, so they capture
        // copies of what they need from the entry.
        const int phase = entry.phase;
        m_slotManager->registerSetterSlot(
            entry.key, RegisterType::AnyDevice,
            [this, plot, graphs, phase](int address, const QVariant &value) {
                addSample(plot, *graphs, phase, address, value.toDouble());
            },
            [this, plot, graphs](int address) {
                ensureGraphs(address);
                // This second callback gets an address but no value: it brings the visible graphs
                // and the description up to date without adding a point.
                if (address == m_deviceModel->currentAddress())
                    showAddress(*graphs, address);
                redraw(plot);
                describe(plot);
            });
    }
}

// Both charts get their graphs for an address in the same call, so looking in the input map
// answers for both.
void WdgCharts::ensureGraphs(int address)
{
    if (m_inputGraphs.contains(address))
        return;
    for (const auto &chart : {qMakePair(m_ui->plotInput, &m_inputGraphs), qMakePair(m_ui->plotOutput, &m_outputGraphs)}) {
        QVector<QCPGraph *> phases;
        for (const QColor &colour : PhaseColours) {
            // The chart owns the graph; the maps hold plain pointers for finding it by address.
            QCPGraph *graph = chart.first->addGraph();
            graph->setPen(QPen(colour));
            // Only the current device's graphs show, also before its next sample.
            graph->setVisible(address == m_deviceModel->currentAddress());
            phases.append(graph);
        }
        chart.second->insert(address, phases);
    }
}

void WdgCharts::addSample(QCustomPlot *plot, Graphs &graphs, int phase, int address, double value)
{
    const double t = now();
    ensureGraphs(address);
    QCPGraph *graph = graphs.value(address).at(phase);
    graph->addData(t, value);
    // Trimming happens as each sample is added, so a graph never holds points more than
    // KeptSeconds older than its newest one.
    graph->data()->removeBefore(t - KeptSeconds);
    if (address == m_deviceModel->currentAddress()) {
        showAddress(graphs, address);
        // Puts the newest sample at the right edge: at t = 1000 the window runs from 940 to 1000.
        // It must precede fitVerticalRange(), which reads this range.
        plot->xAxis->setRange(t, WindowSeconds, Qt::AlignRight);
        fitVerticalRange(plot);
        // Another device's sample changes nothing on the screen.
        redraw(plot);
        describe(plot);
    }
}

void WdgCharts::redraw(QCustomPlot *plot)
{
    if (!isSeen()) {
        m_behind = true;
        return;
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

bool WdgCharts::isSeen() const
{
    // A minimised window still counts as visible in Qt, so it has to be asked separately.
    return isVisible() && !window()->isMinimized();
}

void WdgCharts::catchUp()
{
    if (!m_behind || !isSeen())
        return;
    // One flag serves both charts, so both are drawn again.
    m_behind = false;
    m_ui->plotInput->replot(QCustomPlot::rpQueuedReplot);
    m_ui->plotOutput->replot(QCustomPlot::rpQueuedReplot);
}

void WdgCharts::showEvent(QShowEvent *event)
{
    WidgetBase::showEvent(event);
    // A window being restored shows nothing new to its pages; its state change is watched instead.
    if (m_watchedWindow != window()) {
        // The page may have moved to another window since it was last shown; the filter moves
        // along, so that just one window is watched.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    catchUp();
}

bool WdgCharts::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the window handles it. Queuing the call lets isSeen() judge
    // the state after the change. The event itself is passed on.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, &WdgCharts::catchUp, Qt::QueuedConnection);
    return WidgetBase::eventFilter(watched, event);
}

// Looks at visible graphs within the current time window only, so a dip stops stretching the axis
// once it has scrolled out.
void WdgCharts::fitVerticalRange(QCustomPlot *plot)
{
    constexpr double Low = 180;
    constexpr double High = 300;
    const QCPRange window = plot->xAxis->range();
    double lowest = Low;
    double highest = High;
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QCPGraph *graph = plot->graph(i);
        if (!graph->visible())
            continue;
        // With false, the search starts at the first point inside the window instead of the one
        // before it. Points are sorted by key, so the loop can stop at the first one past the
        // right edge.
        for (auto point = graph->data()->findBegin(window.lower, false); point != graph->data()->constEnd(); ++point) {
            if (point->key > window.upper)
                break;
            lowest = qMin(lowest, point->value);
            highest = qMax(highest, point->value);
        }
    }
    // A trace at 0 V (mains lost) is drawn clear of the axis line, not on it, where it would seem to stop.
    constexpr double BelowZero = 10;
    // Any value under 180 opens the axis down to -10. Above 300 the top is rounded up to the next
    // ten plus ten more: a peak of 304 gives 320.
    plot->yAxis->setRange(lowest < Low ? -BelowZero : Low, highest > High ? std::ceil(highest / 10) * 10 + 10 : High);
}

void WdgCharts::showAddress(const Graphs &graphs, int address)
{
    // Graphs of all other addresses are hidden in the same pass; an address without graphs leaves
    // the chart blank.
    for (auto it = graphs.cbegin(); it != graphs.cend(); ++it) {
        for (QCPGraph *graph : it.value())
            graph->setVisible(it.key() == address);
    }
}

// Changes visibility alone and keeps the points. The current device's next sample shows its graphs
// again through showAddress().
void WdgCharts::hideAll()
{
    for (const Graphs *graphs : {&m_inputGraphs, &m_outputGraphs}) {
        for (const QVector<QCPGraph *> &phases : *graphs) {
            for (QCPGraph *graph : phases)
                graph->setVisible(false);
        }
    }
    redraw(m_ui->plotInput);
    redraw(m_ui->plotOutput);
    describe(m_ui->plotInput);
    describe(m_ui->plotOutput);
}

void WdgCharts::describe(QCustomPlot *plot)
{
    // What a screen reader says of the chart: the latest value of each phase shown, and when it came.
    QStringList values;
    double latest = 0;
    const QVector<QCPGraph *> phases = graphs(plot, m_deviceModel->currentAddress());
    const QString names[] = {tr("phase A"), tr("phase B"), tr("phase C")};
    for (int phase = 0; phase < phases.size() && phase < 3; ++phase) {
        const QCPGraph *graph = phases.at(phase);
        // Hidden graphs are passed over, so after hideAll() the description reads "No values". The
        // empty check also protects the step back from the end below.
        if (!graph->visible() || graph->data()->isEmpty())
            continue;
        const auto last = graph->data()->constEnd() - 1;
        values << tr("%1 %2 V").arg(names[phase], QLocale().toString(last->value, 'f', 1));
        // Phases arrive one by one, so the newest of their times stands for all.
        latest = qMax(latest, last->key);
    }
    plot->setAccessibleDescription(
        values.isEmpty() ? tr("No values")
                         : tr("Latest values at %1: %2")
                               .arg(QDateTime::fromSecsSinceEpoch(qint64(latest), Qt::UTC).toString(QStringLiteral("hh:mm:ss")),
                                    values.join(QStringLiteral(", "))));
}

// Neither connecting nor disconnecting clears anything here, so earlier points stay in the graphs.
void WdgCharts::onConnect(QVariantMap *)
{
}

void WdgCharts::onDisconnect()
{
}
