/*
 * Draws the logged values of the chosen units over a time range and writes out figures for the
 * same range. Choices of range, quantity or units lead to showRange, which builds a request and
 * gives it to the HistoryWorker with snapshots of the logs; the result comes back in onComputed,
 * which fills plot, figures and state text. Zooming or panning goes through the m_settle timer
 * first, so that a movement asks for one computation at its end. While m_following is set, timers
 * and new rows move a range that ends now forward; a view moved by hand or chosen dates end that.
 */
#include "pages/WdgHistory.h"

#include "ui_WdgHistory.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "history/HistoryEvents.h"
#include "history/HistoryPlot.h"
#include "history/HistoryRange.h"
#include "history/HistoryWorker.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecords.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecords.h"
#include "util/Utils.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QResizeEvent>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>

namespace {

// Each list item carries its unit's address under this role, since its text is a name made for
// display.
constexpr int AddressRole = Qt::UserRole;

// Gives two units at most and drops the rest by whole division: 59 gives "59 s", 125 gives "2 min
// 5 s" and 3725 gives "1 h 2 min", its last 5 seconds left out.
QString duration(qint64 seconds)
{
    if (seconds < 60)
        return WdgHistory::tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return WdgHistory::tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return WdgHistory::tr("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// The time is in seconds since the epoch and is shown in local time.
QString dateTime(qint64 time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

} // namespace

WdgHistory::WdgHistory(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
                       CoreManager *coreManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgHistory>())
    , m_devices(deviceModel)
    , m_core(coreManager)
    , m_worker(new HistoryWorker(this))
    , m_settle(new QTimer(this))
{
    // Qt can carry these types through a queued connection only once they are registered, so this
    // comes before the worker's signal is connected.
    qRegisterMetaType<HistoryEnvelope::Request>();
    qRegisterMetaType<HistoryEnvelope::Units>();
    qRegisterMetaType<QMap<int, HistoryEvents::Unit>>();
    m_ui->setupUi(this);
    m_ui->lwUnits->setAccessibleName(tr("Units shown"));
    m_ui->teFigures->setAccessibleName(tr("Figures of the range"));
    // Its width decides how its lines wrap, and so its height.
    m_ui->teFigures->installEventFilter(this);
    m_plot = new HistoryPlot(m_ui->plotHistory, this);
    // Columns 0 and 1 are not offered, so row and column numbers differ: row 0 holds column 2. The
    // column is therefore stored as item data and read back from there.
    for (int column = 2; column < ParameterLogRecord::ColumnCount; ++column)
        m_ui->cbQuantity->addItem(LogUtils::parameterColumnLongName(column), column);
    for (HistoryRange::Preset preset : HistoryRange::Presets())
        m_ui->cbRange->addItem(HistoryRange::Label(preset), int(preset));
    // Chosen by its data and not by its row, so the order of the presets may change. The signals
    // are not connected yet, so nothing is computed here.
    m_ui->cbRange->setCurrentIndex(m_ui->cbRange->findData(int(HistoryRange::Preset::LastDay)));
    const QDate today = QDate::currentDate();
    m_ui->dateFrom->setDate(today.addDays(-7));
    m_ui->dateTo->setDate(today);
    // The dates count only for the Dates preset; the handler of cbRange enables them when it is
    // chosen.
    m_ui->dateFrom->setEnabled(false);
    m_ui->dateTo->setEnabled(false);
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleTime);
    m_follow = new QTimer(this);
    m_follow->setInterval(FollowInterval);
    // Gathers rows that arrive close together. Further rows do not restart it, so a steady stream
    // cannot put off the update beyond about a second after the first of them.
    m_rowsArrived = new QTimer(this);
    m_rowsArrived->setSingleShot(true);
    m_rowsArrived->setInterval(1000);
    const auto keepUp = [this] {
        // A tick that finds the page hidden or busy is dropped, not queued; the next tick or
        // showEvent catches up.
        if (m_following && isVisible() && !isBusy())
            showChosenRange();
    };
    connect(m_follow, &QTimer::timeout, this, keepUp);
    connect(m_rowsArrived, &QTimer::timeout, this, keepUp);
    connect(m_core->parameterLogModel(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_following && !m_rowsArrived->isActive())
            m_rowsArrived->start();
    });
    // Done before itemChanged is connected, so the first ticks start no computation.
    refillUnits();

    connect(m_settle, &QTimer::timeout, this, [this] { showRange(m_pendingFrom, m_pendingTo); });
    connect(m_plot, &HistoryPlot::viewChanged, this, [this](qint64 from, qint64 to) {
        // Zoomed or panned by the operator: the view stays where it was put.
        m_following = false;
        m_follow->stop();
        // Each change of view overwrites the pending range and restarts the single-shot timer, so
        // only the last position of a drag is computed.
        m_pendingFrom = from;
        m_pendingTo = to;
        m_settle->start();
    });
    connect(m_plot, &HistoryPlot::resetRequested, this, &WdgHistory::showChosenRange);
    connect(m_plot, &HistoryPlot::alarmChosen, this, &WdgHistory::alarmChosen);
    connect(m_worker, &HistoryWorker::computed, this, &WdgHistory::onComputed);
    // Another quantity or other units over the same view; a range up to now is made up to this now.
    const auto showAgain = [this] {
        if (m_following)
            showChosenRange();
        else
            showRange(qint64(m_ui->plotHistory->xAxis->range().lower), qint64(m_ui->plotHistory->xAxis->range().upper));
    };
    connect(m_ui->cbQuantity, QOverload<int>::of(&QComboBox::currentIndexChanged), this, showAgain);
    // The date fields are switched before the range is shown, so they already fit the new choice.
    connect(m_ui->cbRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        const bool dates = m_ui->cbRange->currentData().toInt() == int(HistoryRange::Preset::Dates);
        m_ui->dateFrom->setEnabled(dates);
        m_ui->dateTo->setEnabled(dates);
        showChosenRange();
    });
    connect(m_ui->dateFrom, &QDateEdit::dateChanged, this, &WdgHistory::showChosenRange);
    connect(m_ui->dateTo, &QDateEdit::dateChanged, this, &WdgHistory::showChosenRange);
    connect(m_ui->lwUnits, &QListWidget::itemChanged, this, showAgain);
    connect(m_ui->btCopyFigures, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(figuresText());
        emit noticeReported(tr("Figures copied"));
    });
    connect(m_ui->btSavePicture, &QPushButton::clicked, this, &WdgHistory::askForName);
    // The device model holds one device in each column, so devices that are added, removed or
    // moved show as column changes. Changed data may be a new name.
    connect(m_devices, &QAbstractItemModel::columnsInserted, this, &WdgHistory::refillUnits);
    connect(m_devices, &QAbstractItemModel::columnsRemoved, this, &WdgHistory::refillUnits);
    connect(m_devices, &QAbstractItemModel::columnsMoved, this, &WdgHistory::refillUnits);
    connect(m_devices, &QAbstractItemModel::modelReset, this, &WdgHistory::refillUnits);
    connect(m_devices, &QAbstractItemModel::dataChanged, this, &WdgHistory::refillUnits);
    // The log read from its file while the page was already built.
    connect(m_core->parameterLogModel(), &LogTableModel::loaded, this, &WdgHistory::showChosenRange);
    registerAll();
    // Runs from the event loop, after the constructor has returned and its caller has had a chance
    // to connect signals.
    QTimer::singleShot(0, this, &WdgHistory::showChosenRange);
}

WdgHistory::~WdgHistory() = default;

// A view that is still settling counts as busy too, because its computation is about to start.
// This also keeps a follow tick from replacing it.
bool WdgHistory::isBusy() const
{
    return m_worker->isBusy() || m_settle->isActive();
}

QString WdgHistory::figuresText() const
{
    return m_figures;
}

QString WdgHistory::unitName(int address) const
{
    // A unit that is no longer in the device list still gets a name, made of its address.
    const Device *device = m_devices->deviceByAddress(address);
    return device ? QStringLiteral("%1 (%2)").arg(device->name()).arg(address) : tr("Unit %1").arg(address);
}

void WdgHistory::refillUnits()
{
    // Ticks are remembered by address, since clear() deletes the items and a unit's row may
    // change.
    QSet<int> checked;
    for (int row = 0; row < m_ui->lwUnits->count(); ++row) {
        if (m_ui->lwUnits->item(row)->checkState() == Qt::Checked)
            checked.insert(m_ui->lwUnits->item(row)->data(AddressRole).toInt());
    }
    // On the first fill there are no ticks to keep, so the current device is taken if there is
    // one.
    if (m_ui->lwUnits->count() == 0 && m_devices->currentAddress() > 0)
        checked.insert(m_devices->currentAddress());
    // Without the blocker the check states set below would emit itemChanged, and a single refill
    // would start a computation for one item after another.
    const QSignalBlocker blocker(m_ui->lwUnits);
    m_ui->lwUnits->clear();
    for (int column = 0; column < m_devices->columnCount(); ++column) {
        const Device *device = m_devices->device(column);
        if (!device)
            continue;
        // Given the list as its parent, the item adds itself to it and is owned by it.
        auto *item = new QListWidgetItem(unitName(device->address()), m_ui->lwUnits);
        item->setData(AddressRole, device->address());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(checked.contains(device->address()) ? Qt::Checked : Qt::Unchecked);
    }
    // Nothing chosen yet: the first unit, so that the page shows something.
    if (checked.isEmpty() && m_ui->lwUnits->count() > 0)
        m_ui->lwUnits->item(0)->setCheckState(Qt::Checked);
}

// Gives the addresses in the order of the list, which is also the order of the names in the title
// and of the blocks in the figures.
QVector<int> WdgHistory::chosenAddresses() const
{
    QVector<int> addresses;
    for (int row = 0; row < m_ui->lwUnits->count(); ++row) {
        if (m_ui->lwUnits->item(row)->checkState() == Qt::Checked)
            addresses << m_ui->lwUnits->item(row)->data(AddressRole).toInt();
    }
    return addresses;
}

void WdgHistory::setFollowInterval(int milliseconds)
{
    m_follow->setInterval(milliseconds);
}

void WdgHistory::showEvent(QShowEvent *event)
{
    WidgetBase::showEvent(event);
    // Shown again after a while: a range up to now is made up to this now.
    if (m_following && !isBusy())
        showChosenRange();
}

// Turns the chosen preset into a start and an end and shows them. The log's first and last times
// are passed along; an empty or unreadable log gives the present for both.
void WdgHistory::showChosenRange()
{
    const auto records = std::dynamic_pointer_cast<const ParameterLogRecords>(m_core->parameterLogModel()->snapshot());
    const bool empty = !records || records->count() == 0;
    const qint64 now = m_clock();
    const QPair<qint64, qint64> range = HistoryRange::Of(
        HistoryRange::Preset(m_ui->cbRange->currentData().toInt()), now, empty ? now : records->time(0),
        empty ? now : records->time(records->count() - 1), m_ui->dateFrom->date(), m_ui->dateTo->date());
    // The end is put at least one second after the start, so a log with a single row still gives a
    // range.
    showRange(range.first, qMax(range.second, range.first + 1));
    // Set again at each call, so choosing a preset or resetting the plot resumes the following
    // that a zoom had ended. Starting the timer anew also counts the interval from this picture.
    m_following = HistoryRange::Preset(m_ui->cbRange->currentData().toInt()) != HistoryRange::Preset::Dates;
    if (m_following)
        m_follow->start();
    else
        m_follow->stop();
}

// Common end of all ways to a new picture. It computes nothing itself: it sets the plot's range
// and title at once and leaves the values to the worker.
void WdgHistory::showRange(qint64 from, qint64 to)
{
    // A view still waiting to settle is overtaken by this range; its timer would otherwise bring
    // the older one back.
    m_settle->stop();
    if (to <= from)
        to = from + 1;
    HistoryEnvelope::Request request;
    request.from = from;
    request.to = to;
    // One column for each pixel of the plot's width is as fine as the picture can show; 50 is the
    // least, for a plot that is very narrow or not laid out yet.
    request.columns = qMax(50, m_ui->plotHistory->axisRect()->width());
    request.valueColumn = m_ui->cbQuantity->currentData().toInt();
    request.addresses = chosenAddresses();
    m_plot->setRange(from, to);
    m_plot->setTitle(title(request));
    const auto records = std::dynamic_pointer_cast<const ParameterLogRecords>(m_core->parameterLogModel()->snapshot());
    // Also taken when the snapshot is of another type, as the cast then gives null. The previous
    // curves and figures stay.
    if (!records) {
        m_ui->stState->setText(tr("The parameter log cannot be read."));
        return;
    }
    // A silence of a few logging periods breaks the line: today's period, or the spacing the rows there have.
    const qint64 period = qMax(m_core->loggingPeriod() / 1000,
                               HistoryEnvelope::TypicalInterval(*records, from, request.addresses));
    // Five periods, but never under 10 seconds. A logging period of 60000 ms is 60 s and gives a
    // gap of 300 s; with a period of 1 s the 5 s are raised to 10. If older rows lie further apart
    // than today's period, their spacing counts, so they are not torn into single points.
    request.gap = qMax<qint64>(10, 5 * period);
    m_ui->stState->setText(tr("Making the picture..."));
    m_worker->compute(records, request,
                      std::dynamic_pointer_cast<const EventLogRecords>(m_core->eventLogModel()->snapshot()));
}

QString WdgHistory::title(const HistoryEnvelope::Request &request) const
{
    QStringList names;
    for (int address : request.addresses)
        names << unitName(address);
    // Two lines: many units make a long first one.
    return tr("%1\n%2 — %3 to %4")
        .arg(names.isEmpty() ? tr("no unit") : names.join(QStringLiteral(", ")),
             LogUtils::parameterColumnLongName(request.valueColumn), dateTime(request.from), dateTime(request.to));
}

// Works from the request that came back and not from the widgets, which the operator may have
// changed while the worker was computing.
void WdgHistory::onComputed(const HistoryEnvelope::Request &request, const HistoryEnvelope::Units &units,
                            const QMap<int, HistoryEvents::Unit> &happened)
{
    QVector<HistoryPlot::Unit> shown;
    for (int address : request.addresses)
        shown.append({address, unitName(address)});
    m_plot->show(request, units, happened, shown, LogUtils::parameterColumnLongName(request.valueColumn));

    // The figures of the range, unit by unit, as they are copied.
    QStringList lines{title(request)};
    int rows = 0;
    for (int address : request.addresses) {
        // An address without an entry yields an empty Unit, so each chosen unit gets its block of
        // figures.
        const HistoryEvents::Figures figures = HistoryEvents::FiguresOf(happened.value(address));
        lines << QString() << unitName(address);
        lines << tr("Transfers to battery: %1").arg(figures.transfersToBattery);
        lines << tr("Time on battery: %1 (longest %2)")
                     .arg(duration(figures.secondsOnBattery), duration(figures.longestOnBattery));
        lines << tr("Mains failures: %1").arg(figures.mainsFailures);
        QStringList alarms;
        for (auto kind = figures.alarmsByKind.cbegin(); kind != figures.alarmsByKind.cend(); ++kind)
            alarms << tr("%1 %2").arg(LogUtils::eventName(kind.key())).arg(kind.value());
        lines << tr("Alarms: %1").arg(alarms.isEmpty() ? tr("none") : alarms.join(QStringLiteral(", ")));
        // Starting from the infinities, the first column with rows replaces both limits.
        double minimum = qInf();
        double maximum = -qInf();
        double sum = 0;
        int count = 0;
        for (const HistoryEnvelope::Column &column : units.value(address)) {
            if (column.rows == 0)
                continue;
            minimum = qMin(minimum, column.minimum);
            maximum = qMax(maximum, column.maximum);
            // Means are weighted by rows. A column of 10 rows at 230 and one of 30 at 220 give
            // (2300 + 6600) / 40 = 222.5, where the plain mean of the two would be 225.
            sum += column.mean * column.rows;
            count += column.rows;
        }
        // Summed over all units: the state text below speaks of missing rows only if none of them
        // had any.
        rows += count;
        // Without rows the division would be by zero and the limits would still be infinite.
        if (count > 0) {
            lines << tr("%1: minimum %2, maximum %3, mean %4")
                         .arg(LogUtils::parameterColumnLongName(request.valueColumn))
                         .arg(minimum, 0, 'f', 1)
                         .arg(maximum, 0, 'f', 1)
                         .arg(sum / count, 0, 'f', 1);
        } else {
            lines << tr("%1: no values in this range").arg(LogUtils::parameterColumnLongName(request.valueColumn));
        }
    }
    // Kept as plain text, so that copying gives just what the box shows.
    m_figures = lines.join(QLatin1Char('\n'));
    m_ui->teFigures->setPlainText(m_figures);
    fitFigures();
    m_ui->stState->setText(request.addresses.isEmpty() ? tr("Choose one or more units.")
                           : rows == 0                ? tr("The parameter log has no rows of these units in this range.")
                                                      : QString());
    m_ui->stState->setVisible(!m_ui->stState->text().isEmpty());
    emit pictureShown();
}

void WdgHistory::askForName()
{
    QString filter;
    QString name = QFileDialog::getSaveFileName(this, tr("Save Picture"), Utils::DefaultLocation,
                                                tr("PNG picture (*.png);;PDF document (*.pdf);;SVG drawing (*.svg)"),
                                                &filter);
    if (name.isEmpty())
        return;
    // The chosen filter decides the ending only if the name has none. "chart" with the PDF filter
    // becomes "chart.pdf", while "chart.v2" counts as having the suffix "v2" and stays as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += filter.contains(QLatin1String("*.pdf")) ? QStringLiteral(".pdf")
                : filter.contains(QLatin1String("*.svg")) ? QStringLiteral(".svg")
                                                          : QStringLiteral(".png");
    savePicture(name);
}

bool WdgHistory::savePicture(const QString &fileName)
{
    // The reason for a failure comes back in this text; success and failure are both reported by
    // signal as well as by the returned value.
    QString error;
    if (!m_plot->save(fileName, &error)) {
        emit failureReported(-1, tr("The picture was not saved: %1").arg(error));
        return false;
    }
    emit noticeReported(tr("Picture saved as %1").arg(QDir::toNativeSeparators(fileName)));
    return true;
}

void WdgHistory::fitFigures()
{
    // Tall enough for every line at the font and width in use, up to MaxFigureLines; beyond, it scrolls.
    QPlainTextEdit *box = m_ui->teFigures;
    const QFontMetrics metrics(box->font());
    // Wrapped as the box wraps them: at its width less the document's margins.
    const qreal margin = box->document()->documentMargin();
    // The lower limit of 40 keeps the count of lines reasonable while the box has hardly any width
    // yet.
    const qreal width = qMax<qreal>(40, box->viewport()->width() - 2 * margin);
    // Counts lines as laid out, not line breaks. With 3 lines within the limit, a spacing of 16, a
    // margin of 4 and a frame of 2, the height is (3 + 1) * 16 + 8 + 2 = 74.
    int lines = 0;
    for (const QString &paragraph : box->toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, box->font());
        layout.setTextOption(box->document()->defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the next line is created, because it decides where this
            // line ends and the next begins. An empty paragraph still counts as one line.
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    // What the box needs around its viewport, such as its border; taken as zero below if it comes
    // out negative.
    const int frame = box->height() - box->viewport()->height();
    // A line over: the box counts a line shown only when all of it is.
    const int height = int((qMin(lines, MaxFigureLines) + 1) * metrics.lineSpacing() + 2 * margin) + qMax(0, frame);
    // Set only when it differs, so a repeated fit does not start another round of layout.
    if (box->minimumHeight() != height)
        box->setMinimumHeight(height);
}

bool WdgHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Only a new width wraps the lines anew; fitted once the layout has settled, not from within it.
    if (watched == m_ui->teFigures && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->size().width() != static_cast<QResizeEvent *>(event)->oldSize().width())
        QMetaObject::invokeMethod(this, &WdgHistory::fitFigures, Qt::QueuedConnection);
    // The event is only watched, not consumed, so the box still handles its own resize.
    return WidgetBase::eventFilter(watched, event);
}
