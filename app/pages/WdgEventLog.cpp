/*
 * Fits the shared log page of WdgLogBase to the event log. The constructor builds the form and
 * hands its widgets, together with the event log model, to setUp, after which the base works with
 * them. What remains here is what differs for this log: the column widths, the caption of the
 * export and the function that writes the file. The base gets that function from exporter()
 * according to the chosen format.
 */
#include "pages/WdgEventLog.h"

#include "ui_WdgEventLog.h"

#include "records/CoreManager.h"
#include "widgets/ColumnFitter.h"
#include "records/EventLogModel.h"
#include "records/CsvExport.h"
#include "records/XmlExportManager.h"

namespace {

// The texts the common part of the log pages shows, for the catalogue under this page's name.
[[maybe_unused]] const char *const CommonTexts[] = {
    QT_TRANSLATE_NOOP("WdgEventLog", "All addresses"),
    QT_TRANSLATE_NOOP("WdgEventLog", "All dates"),
    QT_TRANSLATE_NOOP("WdgEventLog", "show %1; %2"),
    QT_TRANSLATE_NOOP("WdgEventLog", "address = %1"),
    QT_TRANSLATE_NOOP("WdgEventLog", "from %1 to %2"),
    QT_TRANSLATE_NOOP("WdgEventLog", "from %1"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Hide options"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Filters..."),
    QT_TRANSLATE_NOOP("WdgEventLog", "Log records"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Apply address filter"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Reset address filter"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Apply date filter"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Reset date filter"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Records from"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Records up to"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Xml Files (*.xml)"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Export to %1 failed: %2"),
    QT_TRANSLATE_NOOP("WdgEventLog", "No device selected: select the device whose log is to be cleared"),
    QT_TRANSLATE_NOOP("WdgEventLog", "%1 did not accept \"Clear log\": %2"),
    QT_TRANSLATE_N_NOOP("WdgEventLog", "Exported %n row(s) to %1"),
    QT_TRANSLATE_NOOP("WdgEventLog", "CSV Files (*.csv)"),
    QT_TRANSLATE_NOOP("WdgEventLog", "The log %1 could not be read whole: %2"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Exporting... %p%"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Filtering... %p%"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Loading the log... %p%"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Export to %1 not started: the page is busy"),
    QT_TRANSLATE_NOOP("WdgEventLog", "Export to %1 cancelled: no file was written"),
    QT_TRANSLATE_NOOP("WdgEventLog", "No records match the filter"),
    QT_TRANSLATE_NOOP("WdgEventLog", "The table shows the newest %1 of %2 rows; choose dates to see older ones (an "
                      "export takes them all)"),
};

} // namespace

WdgEventLog::WdgEventLog(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                         TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings, QWidget *parent)
    : WdgLogBase(hub, slotManager, deviceModel, timeManager, coreManager, settings, QStringLiteral("EventLog"), 1,
                 parent)
    , m_ui(std::make_unique<Ui::WdgEventLog>())
{
    // Creates the widgets whose pointers are passed to setUp below, so it must come first.
    m_ui->setupUi(this);
    // The model is taken from the CoreManager and not created here, so the page shows the log held
    // there.
    EventLogModel *log = coreManager->eventLogModel();
    // The widgets are matched by position, not by name. Two of the same type exchanged here, such
    // as dateMin and dateMax, would compile and yet swap their roles.
    setUp({m_ui->tvLog, m_ui->wdgSettings, m_ui->dateMin, m_ui->dateMax, m_ui->chbUseMaxDate, m_ui->btResetDateFilter,
           m_ui->btApplyDateFilter, m_ui->fdCurrentDate, m_ui->numAddressFilter, m_ui->btResetAddressFilter,
           m_ui->btApplyAddressFilter, m_ui->fdCurrentAddress, m_ui->fdCurrentFilters, m_ui->btShowFilters,
           m_ui->btClearLog, m_ui->chbExportFiltered, m_ui->btExport, m_ui->pbWork, m_ui->btCancelWork},
          log);
    // Small enough that every column stays in view beside the filter panel; each grows to its texts.
    const int widths[] = {120, 60, 180, 100};
    // The array and the loop bound must agree; together the four columns take at least 120 + 60 +
    // 180 + 100 = 460 pixels.
    for (int column = 0; column < 4; ++column)
        m_ui->tvLog->setColumnWidth(column, widths[column]);
    // Those widths are the least; the time of day and the headers always show whole.
    new ColumnFitter(m_ui->tvLog);
}

// Defined here because deleting the form needs the complete Ui::WdgEventLog, which the header only
// declares.
WdgEventLog::~WdgEventLog() = default;

QString WdgEventLog::exportCaption() const
{
    return tr("Export Event Log");
}

WdgLogBase::Exporter WdgEventLog::exporter(ExportFormat format) const
{
    // Csv is tested for and whatever else comes is written as XML, so a further format needs its
    // own branch before the last return.
    if (format == ExportFormat::Csv)
        return [](const QString &fileName, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
            return CsvExport::exportEventLog(fileName, model, error, progress);
        };
    // Neither function captures the page: file name, model, error text and progress all come as
    // arguments, so it can be kept and called without this object.
    return [](const QString &fileName, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
        return XmlExportManager::exportEventLog(fileName, model, error, progress);
    };
}
