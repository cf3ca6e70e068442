#include "history/HistoryPlot.h"

#include "history/HistoryTicker.h"
#include "records/ExportFile.h"
#include "records/LogUtils.h"

#include <QKeyEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace {

// Marks are found this many pixels either side of the pointer.
constexpr int MarkReach = 5;
constexpr int MaxTipLines = 8;

} // namespace

HistoryPlot::HistoryPlot(QCustomPlot *plot, QObject *parent)
    : QObject(parent)
    , m_plot(plot)
    , m_ticker(QSharedPointer<HistoryTicker>::create())
{
    m_plot->xAxis->setTicker(m_ticker);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_plot->plotLayout()->insertRow(0);
    QFont bold = m_plot->font();
    bold.setBold(true);
    m_title = new QCPTextElement(m_plot, QString(), bold);
    m_plot->plotLayout()->addElement(0, 0, m_title);
    m_plot->legend->setVisible(true);
    // Low on the right, where values of mains voltage, load and charge seldom are.
    m_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
    // Smooth edges on thousands of filled steps cost seconds a picture; lines stay smooth.
    m_plot->setNotAntialiasedElements(QCP::aeFills);
    // The spans' own scale: 0 at the bottom of the plot, 1 at its top.
    m_plot->yAxis2->setRange(0, 1);
    m_plot->yAxis2->setVisible(false);
    m_plot->setMouseTracking(true);
    m_plot->setFocusPolicy(Qt::StrongFocus);
    m_plot->installEventFilter(this);
    m_plot->setAccessibleName(tr("History picture"));
    // Nothing is drawn over the picture on a layer of its own (no selection): no second buffer of its size.
    m_plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    connect(m_plot, &QCustomPlot::beforeReplot, this, [this] { m_ticker->setPixels(m_plot->axisRect()->width()); });
    connect(m_plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &range) {
                if (!m_settingRange)
                    emit viewChanged(qint64(std::floor(range.lower)), qint64(std::ceil(range.upper)));
            });
    connect(m_plot, &QCustomPlot::mouseDoubleClick, this, [this] { emit resetRequested(); });
    connect(m_plot, &QCustomPlot::mouseMove, this, &HistoryPlot::onMouseMove);
    connect(m_plot, &QCustomPlot::mousePress, this, &HistoryPlot::onMousePress);
}

HistoryPlot::~HistoryPlot() = default;

QColor HistoryPlot::ColourOf(int index)
{
    // Told apart also by those who do not see red and green apart (Okabe and Ito's colours).
    static const QColor colours[] = {QColor(0, 114, 178), QColor(213, 94, 0), QColor(0, 158, 115),
                                     QColor(204, 121, 167), QColor(86, 180, 233), QColor(230, 159, 0),
                                     QColor(0, 0, 0), QColor(240, 228, 66)};
    return colours[index % int(sizeof colours / sizeof *colours)];
}

void HistoryPlot::setRange(qint64 from, qint64 to)
{
    m_settingRange = true;
    m_plot->xAxis->setRange(double(from), double(to));
    m_settingRange = false;
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::setTitle(const QString &title)
{
    m_title->setText(title);
    m_plot->setAccessibleDescription(QString(title).replace(QLatin1Char('\n'), QLatin1String("; ")));
}

bool HistoryPlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_plot || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(0.5);
        return true;
    case Qt::Key_Minus:
        zoomBy(2.0);
        return true;
    case Qt::Key_Left:
        panBy(-0.25);
        return true;
    case Qt::Key_Right:
        panBy(0.25);
        return true;
    case Qt::Key_Home:
        emit resetRequested();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

double HistoryPlot::newestKey() const
{
    double newest = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_plot->graphCount(); ++i) {
        const QCPGraph *graph = m_plot->graph(i);
        if (graph->keyAxis() == m_plot->xAxis && !graph->data()->isEmpty())
            newest = qMax(newest, (graph->data()->constEnd() - 1)->key);
    }
    return newest;
}

void HistoryPlot::zoomBy(double factor)
{
    const QCPRange range = m_plot->xAxis->range();
    // The newest data in view stays where it is on the screen, so that it stays in view; else the middle does.
    const double newest = newestKey();
    const double anchor = range.contains(newest) ? newest : range.center();
    m_plot->xAxis->setRange(anchor - (anchor - range.lower) * factor, anchor + (range.upper - anchor) * factor);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::panBy(double share)
{
    const QCPRange range = m_plot->xAxis->range();
    m_plot->xAxis->moveRange(range.size() * share);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::clear()
{
    m_plot->clearPlottables();
    m_plot->clearItems();
    m_marks.clear();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void HistoryPlot::drawSpans(const QVector<HistoryEvents::Span> &spans, double pixel, const QColor &colour,
                            double top, double bottom, int alpha)
{
    // One filled step line per kind of span on the right axis (0 at the bottom, 1 at the top of the plot), not an
    // item per span: a year holds thousands of them.
    QColor fill = colour;
    fill.setAlpha(alpha);
    QCPGraph *base = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    QCPGraph *band = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    for (QCPGraph *graph : {base, band}) {
        graph->removeFromLegend();
        graph->setPen(Qt::NoPen);
        graph->setLineStyle(QCPGraph::lsStepLeft);
        graph->setLayer(QStringLiteral("background"));
    }
    band->setBrush(fill);
    band->setChannelFillGraph(base);
    const double lower = 1.0 - bottom;
    const double upper = 1.0 - top;
    // At the picture's resolution: spans less than a pixel apart drawn as one, none narrower than a pixel.
    QVector<double> keys;
    QVector<double> values;
    for (const HistoryEvents::Span &span : spans) {
        const double from = double(span.from);
        const double to = qMax(double(span.to), from + pixel);
        if (!keys.isEmpty() && from - keys.last() < pixel) {
            keys.last() = qMax(keys.last(), to);
            continue;
        }
        keys << from << to;
        values << upper << lower;
    }
    if (keys.isEmpty())
        return;
    band->setData(keys, values);
    base->setData({keys.first(), keys.last()}, {lower, lower}, true);
}

void HistoryPlot::show(const HistoryEnvelope::Request &request, const HistoryEnvelope::Units &envelopes,
                       const QMap<int, HistoryEvents::Unit> &events, const QVector<Unit> &units,
                       const QString &quantity)
{
    m_plot->clearPlottables();
    m_plot->clearItems();
    m_marks.clear();
    m_names.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double width = double(request.to - request.from) / qMax(1, request.columns);
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    QVector<QCPGraph *> markGraphs;
    for (int index = 0; index < units.size(); ++index) {
        const Unit &unit = units[index];
        m_names.insert(unit.address, unit.name);
        const QColor colour = ColourOf(index);
        // The band of minimum to maximum as a line per pixel column around the mean, and the mean over it; thin
        // cosmetic pens, as a wide pen costs Qt's stroker seconds on a year of points.
        QCPGraph *mean = m_plot->addGraph();
        auto *band = new QCPErrorBars(m_plot->xAxis, m_plot->yAxis);
        QColor bandColour = colour;
        bandColour.setAlpha(90);
        band->setPen(QPen(bandColour, 0));
        band->setWhiskerWidth(0);
        band->setSymbolGap(0);
        band->removeFromLegend();
        mean->setName(unit.name);
        mean->setPen(QPen(colour, 0));
        QVector<double> keys, minimums, maximums, means;
        for (int c = 0; c < request.columns; ++c) {
            const HistoryEnvelope::Column column = envelopes.value(unit.address).value(c);
            if (column.rows == 0)
                continue;
            const double key = double(request.from) + (c + 0.5) * width;
            if (column.breakBefore && !keys.isEmpty()) {
                keys << key - width / 2;
                minimums << nan;
                maximums << nan;
                means << nan;
            }
            keys << key;
            minimums << column.minimum;
            maximums << column.maximum;
            means << column.mean;
            low = qMin(low, column.minimum);
            high = qMax(high, column.maximum);
        }
        mean->setData(keys, means, true);
        QVector<double> below, above;
        for (int i = 0; i < keys.size(); ++i) {
            below << means[i] - minimums[i];
            above << maximums[i] - means[i];
        }
        band->setData(below, above);
        band->setDataPlottable(mean);
        // Points far apart: each one visible on its own.
        if (keys.size() < 100)
            mean->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
        const HistoryEvents::Unit happened = events.value(unit.address);
        drawSpans(happened.onBattery, width, colour, 0, 1, 40);
        drawSpans(happened.mainsFailed, width, colour, 0, 0.025, 170);
        QCPGraph *marks = m_plot->addGraph();
        marks->removeFromLegend();
        marks->setLineStyle(QCPGraph::lsNone);
        marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, colour, colour, 9));
        QVector<Mark> &unitMarks = m_marks[unit.address];
        unitMarks.reserve(happened.alarms.size());
        for (const HistoryEvents::Alarm &alarm : happened.alarms)
            unitMarks.append({alarm.time, unit.address, alarm.event, alarm.position});
        markGraphs << marks;
    }
    if (low > high) {
        low = 0;
        high = 1;
    }
    const double margin = qMax((high - low) * 0.08, 0.5);
    m_plot->yAxis->setRange(low - margin, high + 2 * margin);
    m_plot->yAxis->setLabel(quantity);
    // The marks along the top, above every value; one per unit and pixel column, as a year may hold hundreds of
    // thousands of alarms.
    for (int index = 0; index < units.size(); ++index) {
        QVector<double> keys, values;
        int lastColumn = -1;
        for (const Mark &mark : qAsConst(m_marks[units[index].address])) {
            const int column = HistoryEnvelope::ColumnOf(request, qBound(request.from, mark.time, request.to - 1));
            if (column == lastColumn)
                continue;
            lastColumn = column;
            keys << double(mark.time);
            values << high + 1.5 * margin;
        }
        markGraphs[index]->setData(keys, values, true);
    }
    m_settingRange = true;
    m_plot->xAxis->setRange(double(request.from), double(request.to));
    m_settingRange = false;
    // Drawn now: shown means on screen.
    m_plot->replot();
}

QString HistoryPlot::alarmsNear(const QPoint &point, QVector<int> *positions) const
{
    if (m_marks.isEmpty() || !m_plot->axisRect()->rect().contains(point))
        return {};
    // Only near the top, where the marks are.
    const QCPRange values = m_plot->yAxis->range();
    if (m_plot->yAxis->pixelToCoord(point.y()) < values.upper - values.size() * 0.12)
        return {};
    const double reach = MarkReach * m_plot->xAxis->range().size() / qMax(1, m_plot->axisRect()->width());
    const double at = m_plot->xAxis->pixelToCoord(point.x());
    QStringList lines;
    int found = 0;
    QVector<Mark> near;
    for (const QVector<Mark> &unitMarks : m_marks) {
        const auto first = std::lower_bound(unitMarks.cbegin(), unitMarks.cend(), qint64(std::floor(at - reach)),
                                            [](const Mark &mark, qint64 time) { return mark.time < time; });
        for (auto it = first; it != unitMarks.cend() && double(it->time) <= at + reach; ++it)
            near.append(*it);
    }
    std::sort(near.begin(), near.end(), [](const Mark &a, const Mark &b) { return a.time < b.time; });
    for (const Mark &mark : qAsConst(near)) {
        if (positions)
            positions->append(mark.position);
        if (++found <= MaxTipLines) {
            lines << tr("%1: %2, %3")
                         .arg(m_names.value(mark.address), LogUtils::eventName(mark.event),
                              QDateTime::fromSecsSinceEpoch(mark.time).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        }
    }
    if (found > MaxTipLines)
        lines << tr("and %n more", nullptr, found - MaxTipLines);
    return lines.join(QLatin1Char('\n'));
}

void HistoryPlot::onMouseMove(QMouseEvent *event)
{
    const QString tip = alarmsNear(event->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, m_plot);
}

void HistoryPlot::onMousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QVector<int> positions;
    alarmsNear(event->pos(), &positions);
    if (!positions.isEmpty())
        emit alarmChosen(positions.first());
}

bool HistoryPlot::save(const QString &fileName, QString *error) const
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf") && suffix != QLatin1String("svg")) {
        *error = tr("Choose a name ending in .png, .pdf or .svg.");
        return false;
    }
    ExportFile file(fileName);
    if (!file.open(error))
        return false;
    const int width = m_plot->width();
    const int height = m_plot->height();
    bool painted = false;
    if (suffix == QLatin1String("png")) {
        painted = m_plot->toPixmap(width, height).save(file.device(), "PNG");
    } else if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(file.device());
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        pdf.setTitle(m_title->text());
        QCPPainter painter;
        if (painter.begin(&pdf)) {
            painter.setMode(QCPPainter::pmVectorized);
            m_plot->toPainter(&painter, width, height);
            painted = painter.end();
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(file.device());
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(m_title->text());
        QCPPainter painter;
        if (painter.begin(&svg)) {
            painter.setMode(QCPPainter::pmVectorized);
            m_plot->toPainter(&painter, width, height);
            painted = painter.end();
        }
    }
    if (!painted)
        return file.fail(tr("The picture could not be drawn into the file."), error);
    return file.commit(error);
}
