/*
 * Drives a log table whose form a derived page supplies. Records pass from the log model through
 * m_filter, which drops rows by address and date, then through m_shown, which puts in the unit
 * names, to the table view. A page calls setUp() once its form exists; until then m_w and
 * m_logModel are null. Whenever loading, filtering or exporting starts or ends, updateWork() sets
 * the buttons, progress bar and timer from the present state. The filter labels follow the filter
 * in force, and messages leave through failureReported and noticeReported.
 */
#include "pages/WdgLogBase.h"

#include "async/Token.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterMap.h"
#include "async/JobControl.h"
#include "records/CoreManager.h"
#include "records/LogExport.h"
#include "records/LogFilterProxyModel.h"
#include "records/LogTableModel.h"
#include "records/UnitNameProxyModel.h"
#include "util/IniSettings.h"
#include "util/Utils.h"

#include <QKeyEvent>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString ExportKey = QStringLiteral("ExportFiltered");
constexpr int ProgressInterval = 100;
} // namespace


// Makes only what needs no form; the widgets come later through setUp(). Both proxies are made
// without a parent, so the destructor has to delete them. The name lookup keeps the deviceModel
// pointer, which must therefore outlive m_shown.
WdgLogBase::WdgLogBase(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                       TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings,
                       const QString &settingsGroup, int clearLogValue, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_coreManager(coreManager)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_settings(settings)
    , m_settingsGroup(settingsGroup)
    , m_clearLogValue(clearLogValue)
    , m_filter(new LogFilterProxyModel)
    , m_shown(new UnitNameProxyModel(1, [deviceModel](int address) {
        const Device *device = deviceModel->deviceByAddress(address);
        return device ? device->name() : QString();
    }))
    , m_progressTimer(new QTimer(this))
{
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgLogBase::onAccessLevelChanged);
    connect(deviceModel, &DeviceModel::deviceRenamed, m_shown, &UnitNameProxyModel::namesChanged);
    // Each unit is a column of the device model, so columns coming or going, or a reset, change
    // which addresses have a name.
    connect(deviceModel, &QAbstractItemModel::columnsInserted, m_shown, &UnitNameProxyModel::namesChanged);
    connect(deviceModel, &QAbstractItemModel::columnsRemoved, m_shown, &UnitNameProxyModel::namesChanged);
    connect(deviceModel, &QAbstractItemModel::modelReset, m_shown, &UnitNameProxyModel::namesChanged);
    m_progressTimer->setInterval(ProgressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &WdgLogBase::showProgress);
}

// The page's own destructor has already freed its Ui object, but the form's widgets are children
// of this QWidget and live until its base destructor, so the pointers copied into m_w still work
// here. They are null if setUp() was never called, hence the tests. The view lets go of m_shown
// before it is deleted, and m_shown goes before m_filter, its source.
WdgLogBase::~WdgLogBase()
{
    if (m_w.chbExportFiltered)
        m_settings->setValue(m_settingsGroup, ExportKey, m_w.chbExportFiltered->isChecked());
    if (m_w.tvLog)
        m_w.tvLog->setModel(nullptr);
    delete m_shown;
    delete m_filter;
}

void WdgLogBase::setUp(const Widgets &widgets, LogTableModel *logModel)
{
    m_w = widgets;
    m_logModel = logModel;
    // Here, not in the constructor: the page's own class is known now, and with it the translation context.
    m_allAddressesText = pageTr("All addresses");
    m_allDatesText = pageTr("All dates");
    m_addressFilterText = m_allAddressesText;
    m_dateFilterText = m_allDatesText;
    m_w.chbExportFiltered->setChecked(m_settings->getValue(m_settingsGroup, ExportKey, false).toBool());
    m_w.btClearLog->setVisible(isServicer() && ClearLogHasRegister());

    // The dates in the form the labels and the log show them.
    m_w.dateMin->setDisplayFormat(Utils::DateFormat);
    m_w.dateMax->setDisplayFormat(Utils::DateFormat);
    m_w.dateMin->setDate(QDate::currentDate());
    m_w.dateMax->setDate(QDate::currentDate());
    // Set by hand to match the unticked box below: the handler that links the two is connected
    // further down.
    m_w.dateMax->setEnabled(false);
    // The style's padding of table cells makes the month's rows taller than the calendar reckons: room for one
    // more row, so that its sixth week is not cut.
    for (QDateEdit *date : {m_w.dateMin, m_w.dateMax}) {
        QCalendarWidget *calendar = date->calendarWidget();
        calendar->setMinimumHeight(calendar->minimumSizeHint().height() + 2 * calendar->fontMetrics().height());
    }
    m_w.chbUseMaxDate->setChecked(false);
    m_w.btShowFilters->setObjectName(QStringLiteral("left-aligned"));
    m_w.wdgSettings->hide();
    // A range of dates is longer than the room beside its caption: it takes a second line rather than be cut.
    for (QLabel *label : {m_w.fdCurrentDate, m_w.fdCurrentAddress})
        label->setWordWrap(true);
    updateLabels();
    m_w.btResetAddressFilter->setEnabled(false);
    m_w.btResetDateFilter->setEnabled(false);

    m_filter->setSourceModel(logModel);
    m_shown->setSourceModel(m_filter);
    m_w.tvLog->setModel(m_shown);
    // Named for a screen reader; the two pairs of filter buttons read the same on the screen, not to it.
    m_w.tvLog->setAccessibleName(pageTr("Log records"));
    m_w.btApplyAddressFilter->setAccessibleName(pageTr("Apply address filter"));
    m_w.btResetAddressFilter->setAccessibleName(pageTr("Reset address filter"));
    m_w.btApplyDateFilter->setAccessibleName(pageTr("Apply date filter"));
    m_w.btResetDateFilter->setAccessibleName(pageTr("Reset date filter"));
    m_w.dateMin->setAccessibleName(pageTr("Records from"));
    m_w.dateMax->setAccessibleName(pageTr("Records up to"));
    m_w.tvLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_w.tvLog->verticalHeader()->setDefaultSectionSize(22);

    // As a child of the viewport the note covers the cells and leaves the header in view; the
    // layout keeps it centred when the table is resized.
    m_emptyNote = new QLabel(pageTr("No records match the filter"), m_w.tvLog->viewport());
    m_emptyNote->setObjectName(QStringLiteral("stNoRecords"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setWordWrap(true);
    auto *noteLayout = new QVBoxLayout(m_w.tvLog->viewport());
    noteLayout->addWidget(m_emptyNote);
    m_emptyNote->hide();
    connect(m_filter, &QAbstractItemModel::modelReset, this, &WdgLogBase::updateEmptyNote);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &WdgLogBase::updateEmptyNote);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &WdgLogBase::updateEmptyNote);
    connect(m_w.btExport, &QPushButton::clicked, this, &WdgLogBase::exportLog);
    connect(m_w.btApplyAddressFilter, &QPushButton::clicked, this, &WdgLogBase::applyAddressFilter);
    connect(m_w.btResetAddressFilter, &QPushButton::clicked, this, &WdgLogBase::resetAddressFilter);
    connect(m_w.btApplyDateFilter, &QPushButton::clicked, this, &WdgLogBase::applyDateFilter);
    connect(m_w.btResetDateFilter, &QPushButton::clicked, this, &WdgLogBase::resetDateFilter);
    connect(m_w.chbUseMaxDate, &QCheckBox::stateChanged, this,
            [this] { m_w.dateMax->setEnabled(m_w.chbUseMaxDate->isChecked()); });
    // Keeps the range in order by moving the other end: with 10 to 20 May shown, a start of 25 May
    // makes it 25 to 25 May. setDate() does not emit editingFinished, so this handler and the one
    // for dateMax cannot set each other off.
    connect(m_w.dateMin, &QDateEdit::editingFinished, this, [this] {
        if (m_w.dateMin->date() > m_w.dateMax->date())
            m_w.dateMax->setDate(m_w.dateMin->date());
    });
    connect(m_w.dateMax, &QDateEdit::editingFinished, this, [this] {
        if (m_w.dateMax->date() < m_w.dateMin->date())
            m_w.dateMin->setDate(m_w.dateMax->date());
    });
    connect(m_w.btShowFilters, &QPushButton::clicked, this, &WdgLogBase::toggleFilterPanel);
    connect(m_w.btCancelWork, &QPushButton::clicked, this, &WdgLogBase::cancelWork);
    connect(m_filter, &LogFilterProxyModel::filterApplied, this, &WdgLogBase::showFilter);
    connect(m_filter, &LogFilterProxyModel::filteringStarted, this, &WdgLogBase::updateWork);
    connect(m_filter, &LogFilterProxyModel::filteringFinished, this, &WdgLogBase::updateWork);
    connect(logModel, &LogTableModel::loaded, this, &WdgLogBase::updateWork);
    connect(logModel, &LogTableModel::loaded, this, &WdgLogBase::noteRowLimit);
    connect(m_filter, &LogFilterProxyModel::filterApplied, this, &WdgLogBase::noteRowLimit);
    connect(logModel, &LogTableModel::fileChangedOutside, this,
            [this](const QString &message) { emit failureReported(-1, message); });
    connect(logModel, &LogTableModel::loadFailed, this, [this](const QString &error) {
        emit failureReported(-1, pageTr("The log %1 could not be read whole: %2")
                                     .arg(QDir::toNativeSeparators(m_logModel->file().path()), error));
    });
    m_w.pbWork->hide();
    m_w.btCancelWork->hide();
    registerAll();
    WidgetBase::onDisconnect();
    m_w.btClearLog->setEnabled(false);
    // The load starts last, when loaded and loadFailed already have their handlers; updateWork()
    // then shows the bar if the load goes on in a worker.
    logModel->load();
    updateWork();
}

// The note needs a filter in force, no filtering under way and no row left. An empty log without a
// filter therefore shows no note.
void WdgLogBase::updateEmptyNote()
{
    m_emptyNote->setVisible(!m_filter->filter().isEmpty() && !m_filter->isFiltering() && m_filter->rowCount() == 0);
}

void WdgLogBase::noteRowLimit()
{
    if (!m_filter->isLimited())
        return;
    const QLocale locale;
    emit noticeReported(pageTr("The table shows the newest %1 of %2 rows; choose dates to see older ones (an "
                               "export takes them all)")
                            .arg(locale.toString(m_filter->rowCount()), locale.toString(m_filter->matchingCount())));
}

// metaObject() is virtual, so the context is the class of the running page, for instance
// WdgParameterLog. The tool that collects the texts cannot follow that: a new text passed here
// must also go into each page's own list, or it stays untranslated. n picks the plural form for
// %n; -1 means there is none.
QString WdgLogBase::pageTr(const char *source, int n) const
{
    return QCoreApplication::translate(metaObject()->className(), source, nullptr, n);
}

void WdgLogBase::registerAll()
{
    connect(m_w.btClearLog, &QPushButton::clicked, this, &WdgLogBase::clearLog);
}

// Gathers beforehand all that the worker will write, so that later rows or renamed units do not
// change a running export. Units without a name are left out of the map.
LogSnapshotModel::Rows WdgLogBase::exportRows() const
{
    LogSnapshotModel::Rows rows;
    if (m_w.chbExportFiltered->isChecked())
        rows = m_filter->frozenRows();
    else
        rows.records = m_logModel->snapshot();
    rows.withUnitNames = true;
    for (int column = 0; column < m_deviceModel->columnCount(); ++column) {
        const Device *device = m_deviceModel->device(column);
        if (device && !device->name().isEmpty())
            rows.unitNames.insert(device->address(), device->name());
    }
    return rows;
}

// m_export is set from exportToFile() until finishExport(), so the pointer itself tells that an
// export is running. m_logModel is used untested: call this only after setUp().
bool WdgLogBase::isWorking() const
{
    return m_export || m_filter->isFiltering() || m_logModel->isLoading();
}

void WdgLogBase::setControlState(ControlState state)
{
    m_w.btClearLog->setEnabled(state != ControlState::Busy && isConnected());
}

void WdgLogBase::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    m_w.btClearLog->setVisible(isServicer() && ClearLogHasRegister());
    m_w.btClearLog->setEnabled(true);
}

void WdgLogBase::onDisconnect()
{
    WidgetBase::onDisconnect();
    m_w.btClearLog->setEnabled(false);
}

void WdgLogBase::onAccessLevelChanged()
{
    m_w.btClearLog->setVisible(isServicer() && ClearLogHasRegister());
}

bool WdgLogBase::isServicer() const
{
    return m_coreManager->accessLevel() == AccessLevel::Servicer;
}

void WdgLogBase::updateLabels()
{
    m_w.fdCurrentAddress->setText(m_addressFilterText);
    m_w.fdCurrentDate->setText(m_dateFilterText);
    m_w.fdCurrentFilters->setText(pageTr("show %1; %2").arg(m_addressFilterText, m_dateFilterText));
}

void WdgLogBase::showFilter()
{
    // What is shown, not what was asked for: a cancelled filter leaves the earlier one.
    const LogFilter &filter = m_filter->filter();
    m_addressFilterText =
        filter.address() < 0 ? m_allAddressesText : pageTr("address = %1").arg(filter.address());
    if (!filter.hasDates()) {
        m_dateFilterText = m_allDatesText;
    } else {
        const QString from = filter.minDate().toString(Utils::DateFormat);
        const QString to = filter.maxDate().toString(Utils::DateFormat);
        m_dateFilterText = filter.usesMaxDate() ? pageTr("from %1 to %2").arg(from, to) : pageTr("from %1").arg(from);
    }
    updateLabels();
    updateWork();
}

void WdgLogBase::applyFilter(const LogFilter &filter)
{
    m_filter->setFilter(filter);
    updateWork();
}

// Starts from a copy of the filter in force, so the dates survive a change of address; the other
// apply and reset methods change their own part in the same way.
void WdgLogBase::applyAddressFilter()
{
    LogFilter filter = m_filter->filter();
    filter.setAddress(m_w.numAddressFilter->value());
    applyFilter(filter);
}

// position counts in the order of the log, while the model lists the records in reverse: of 100
// records, position 0 is row 99 and position 99 is row 0. A position outside the log, or a call
// before setUp(), is ignored.
void WdgLogBase::showRecord(int position)
{
    if (!m_logModel || position < 0 || position >= m_logModel->records().count())
        return;
    const QModelIndex source = m_logModel->index(m_logModel->rowCount() - 1 - position, 0);
    QModelIndex shown = m_filter->mapFromSource(source);
    if (!shown.isValid()) {
        // Without a filter every row is shown at once.
        applyFilter(LogFilter());
        shown = m_filter->mapFromSource(source);
    }
    if (!shown.isValid())
        return;
    // The row number is that of m_filter and relies on m_shown keeping the order of rows;
    // scrollTo() needs an index of the table's own model, hence the further mapping.
    m_w.tvLog->selectRow(shown.row());
    m_w.tvLog->scrollTo(m_shown->mapFromSource(shown), QAbstractItemView::PositionAtCenter);
}

void WdgLogBase::resetAddressFilter()
{
    LogFilter filter = m_filter->filter();
    filter.setAddress(-1);
    applyFilter(filter);
}

void WdgLogBase::applyDateFilter()
{
    LogFilter filter = m_filter->filter();
    filter.setDates(m_w.dateMin->date(), m_w.dateMax->date(), m_w.chbUseMaxDate->isChecked());
    applyFilter(filter);
}

void WdgLogBase::resetDateFilter()
{
    LogFilter filter = m_filter->filter();
    filter.clearDates();
    applyFilter(filter);
}

// Called at the start and end of work and possibly several times for one change, so it derives
// everything from the present state. Apply and export are locked during work because one job runs
// at a time; a reset button also needs its part of the filter to be set.
void WdgLogBase::updateWork()
{
    const bool working = isWorking();
    const LogFilter &filter = m_filter->filter();
    m_w.btApplyAddressFilter->setEnabled(!working);
    m_w.btApplyDateFilter->setEnabled(!working);
    m_w.btResetAddressFilter->setEnabled(!working && filter.address() >= 0);
    m_w.btResetDateFilter->setEnabled(!working && filter.hasDates());
    m_w.btExport->setEnabled(!working);
    m_w.pbWork->setVisible(working);
    // A load is short and cannot be undone: it has no Cancel.
    m_w.btCancelWork->setVisible(m_export || m_filter->isFiltering());
    updateEmptyNote();
    if (working) {
        // Starting a running QTimer begins its interval anew, so repeated calls would hold back
        // the next tick.
        if (!m_progressTimer->isActive())
            m_progressTimer->start();
        // Shown at once, or the bar would keep the last job's text and value until the first tick.
        showProgress();
    } else {
        m_progressTimer->stop();
    }
}

// Asks in the same order as isWorking(). %p stays in the text for QProgressBar to replace with the
// percentage; the value is in thousandths, so 250 reads as 25% on a bar that runs from 0 to 1000.
// Without a progress object the bar is left as it is.
void WdgLogBase::showProgress()
{
    std::shared_ptr<const JobControl> progress;
    QString text;
    if (m_export) {
        progress = m_export->progress();
        text = pageTr("Exporting... %p%");
    } else if (m_filter->isFiltering()) {
        progress = m_filter->filterProgress();
        text = pageTr("Filtering... %p%");
    } else if (m_logModel->isLoading()) {
        progress = m_logModel->loadProgress();
        text = pageTr("Loading the log... %p%");
    }
    if (!progress)
        return;
    m_w.pbWork->setFormat(text);
    m_w.pbWork->setValue(progress->permille());
}

// An export is only asked to stop: m_export stays set, and the page busy, until finishExport() is
// called. A load goes on.
void WdgLogBase::cancelWork()
{
    if (m_export)
        m_export->cancel();
    m_filter->cancelFiltering();
}

void WdgLogBase::toggleFilterPanel()
{
    const bool show = !m_w.wdgSettings->isVisible();
    m_w.wdgSettings->setVisible(show);
    m_w.btShowFilters->setText(show ? pageTr("Hide options") : pageTr("Filters..."));
    m_w.btShowFilters->setIcon(QIcon(show ? QStringLiteral(":/res/arrowRight12.png")
                                          : QStringLiteral(":/res/arrowLeft12.png")));
    // What was opened takes the focus, in its reading order: the address first.
    if (show)
        m_w.numAddressFilter->setFocus(Qt::OtherFocusReason);
}

// Escape is taken only while the panel is open and otherwise goes on to the base class. The focus
// is moved because the field that had it may just have been hidden.
void WdgLogBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_w.wdgSettings->isVisible()) {
        toggleFilterPanel();
        m_w.btShowFilters->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    WidgetBase::keyPressEvent(event);
}

void WdgLogBase::exportLog()
{
    const QString spreadsheet = pageTr("Xml Files (*.xml)");
    const QString csv = pageTr("CSV Files (*.csv)");
    QString chosenFilter;
    const QString fileName = QFileDialog::getSaveFileName(this, exportCaption(), m_coreManager->logFolder(),
                                                          spreadsheet + QStringLiteral(";;") + csv, &chosenFilter);
    if (!fileName.isEmpty())
        exportToFile(fileName, chosenFilter == csv ? ExportFormat::Csv : ExportFormat::Spreadsheet);
}

// The name wins over the format asked for: "log.CSV" is written as CSV even with Spreadsheet. A
// new "log" becomes "log.xml" or "log.csv", an existing "log" is kept, and so is "log.1", since
// "1" counts as a suffix. The name is returned even when the export is not started.
QString WdgLogBase::exportToFile(QString fileName, ExportFormat format)
{
    // An existing name was chosen as it stands; a new one without a suffix gets the format's.
    const QFileInfo chosen(fileName);
    if (chosen.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        format = ExportFormat::Csv;
    if (chosen.suffix().isEmpty() && !chosen.exists())
        fileName += format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xml");
    // Tested before m_export is assigned, as the assignment would destroy an export still running.
    if (isWorking()) {
        emit failureReported(-1, pageTr("Export to %1 not started: the page is busy").arg(QDir::toNativeSeparators(fileName)));
        return fileName;
    }
    m_export = std::make_unique<LogExport>(fileName, exportRows(), exporter(format));
    connect(m_export.get(), &LogExport::finished, this, &WdgLogBase::finishExport);
    m_export->start();
    updateWork();
    return fileName;
}

void WdgLogBase::finishExport(const QString &error, bool cancelled)
{
    // The export is in the middle of telling this; it goes once it is done.
    LogExport *done = m_export.release();
    // release() has emptied m_export, so updateWork() below no longer finds an export. The object
    // itself lives until control is back in the event loop, so its name and row count can still be
    // read.
    done->deleteLater();
    const QString name = QDir::toNativeSeparators(done->fileName());
    // An empty error means success; the cancelled flag counts only beside an error text.
    if (error.isEmpty())
        emit noticeReported(pageTr("Exported %n row(s) to %1", done->rowCount()).arg(name));
    else if (cancelled)
        emit noticeReported(pageTr("Export to %1 cancelled: no file was written").arg(name));
    else
        emit failureReported(-1, pageTr("Export to %1 failed: %2").arg(name, error));
    updateWork();
}

bool WdgLogBase::ClearLogHasRegister()
{
    // The units' register map has none yet: a button that can only fail is not offered.
    const RegisterMap::Entry *entry = RegisterMap::Find(Keys::ClearLogs);
    // An address of 0 counts as no register, and a register that cannot be written is no use to
    // the command.
    return entry && entry->address != 0 && entry->write != RegisterMap::Write::No;
}

// Sends the page's clear value to the unit selected now. The button is off until the reply, so
// that the command is not sent twice. A refusal is reported; success only enables the button
// again.
void WdgLogBase::clearLog()
{
    if (m_deviceModel->currentAddress() == -1) {
        emit failureReported(-1, pageTr("No device selected: select the device whose log is to be cleared"));
        return;
    }
    m_w.btClearLog->setEnabled(false);
    // The reply may come after the page is gone: the callbacks hold a QPointer, which is null by
    // then, rather than this.
    const QPointer<WdgLogBase> self(this);
    const auto ended = [self] {
        if (self && self->isConnected())
            self->m_w.btClearLog->setEnabled(true);
    };
    // Taken now, because another unit may be selected by the time of the reply.
    const QString device = m_deviceModel->currentDeviceText();
    Token *token = Token::Simple([ended](Token *) { ended(); },
                                 [self, ended, device](Token *, int code, const QString &message) {
                                     ended();
                                     if (self)
                                         emit self->failureReported(
                                             code, self->pageTr("%1 did not accept \"Clear log\": %2").arg(device, message));
                                 });
    CoreContent::SetupToken(token, m_deviceModel->currentAddress(), Keys::ClearLogs, Send, m_clearLogValue);
    m_hub->executeToken(token);
}
