/*
 * Builds the parameter log's page on top of WdgLogBase: the constructor sets up the form and hands
 * its widgets and the log model to setUp(), after which the base class runs the table, the filters
 * and the exports. What is left here is the column widths, the box for the logging period, which
 * is read from and written to CoreManager, and the choice of the function that writes an export
 * file.
 */
#include "pages/WdgParameterLog.h"

#include "ui_WdgParameterLog.h"

#include "records/CoreManager.h"
#include "widgets/ColumnFitter.h"
#include "records/ParameterLogModel.h"
#include "records/CsvExport.h"
#include "records/XmlExportManager.h"

#include <QHeaderView>
#include <QListView>

namespace {

// The texts the common part of the log pages shows, for the catalogue under this page's name.
[[maybe_unused]] const char *const CommonTexts[] = {
    QT_TRANSLATE_NOOP("WdgParameterLog", "All addresses"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "All dates"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "show %1; %2"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "address = %1"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "from %1 to %2"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "from %1"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Hide options"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Filters..."),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Log records"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Apply address filter"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Reset address filter"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Apply date filter"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Reset date filter"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Records from"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Records up to"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Xml Files (*.xml)"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Export to %1 failed: %2"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "No device selected: select the device whose log is to be cleared"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "%1 did not accept \"Clear log\": %2"),
    QT_TRANSLATE_N_NOOP("WdgParameterLog", "Exported %n row(s) to %1"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "CSV Files (*.csv)"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "The log %1 could not be read whole: %2"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Exporting... %p%"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Filtering... %p%"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Loading the log... %p%"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Export to %1 not started: the page is busy"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "Export to %1 cancelled: no file was written"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "No records match the filter"),
    QT_TRANSLATE_NOOP("WdgParameterLog", "The table shows the newest %1 of %2 rows; choose dates to see older ones (an "
                      "export takes them all)"),
};

} // namespace

// The base class gets the settings group under which it keeps the export option, and 2 as the
// value that clearLog() sends to the unit. It touches no widget before setUp(), so m_ui can be
// made after it.
WdgParameterLog::WdgParameterLog(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                                 TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings,
                                 QWidget *parent)
    : WdgLogBase(hub, slotManager, deviceModel, timeManager, coreManager, settings, QStringLiteral("ParameterLog"),
                 2, parent)
    , m_ui(std::make_unique<Ui::WdgParameterLog>())
{
    m_ui->setupUi(this);
    ParameterLogModel *log = coreManager->parameterLogModel();
    // The list fills WdgLogBase::Widgets by position. Several neighbours share a type, so two
    // swapped buttons would still compile and act for each other: keep to the order of the struct.
    // setupUi() has to come first, because the pointers are copied as they are now.
    setUp({m_ui->tvLog, m_ui->wdgSettings, m_ui->dateMin, m_ui->dateMax, m_ui->chbUseMaxDate, m_ui->btResetDateFilter,
           m_ui->btApplyDateFilter, m_ui->fdCurrentDate, m_ui->numAddressFilter, m_ui->btResetAddressFilter,
           m_ui->btApplyAddressFilter, m_ui->fdCurrentAddress, m_ui->fdCurrentFilters, m_ui->btShowFilters,
           m_ui->btClearLog, m_ui->chbExportFiltered, m_ui->btExport, m_ui->pbWork, m_ui->btCancelWork},
          log);

    m_ui->cbLoggingPeriod->setView(new QListView(m_ui->cbLoggingPeriod));
    // The texts of CoreManager::LoggingPeriods, in its order.
    const char *const periodTexts[] = {QT_TR_NOOP("5 seconds"), QT_TR_NOOP("10 seconds"), QT_TR_NOOP("20 seconds"),
                                       QT_TR_NOOP("30 seconds"), QT_TR_NOOP("1 minute"),   QT_TR_NOOP("2 minutes"),
                                       QT_TR_NOOP("5 minutes"),  QT_TR_NOOP("10 minutes")};
    // The loop below picks the texts by their index in CoreManager::LoggingPeriods. A period added
    // there needs its text at the same place here and a new count in this check, which sees only
    // the texts.
    static_assert(sizeof(periodTexts) / sizeof(periodTexts[0]) == 8, "one text per offered period");
    for (int i = 0; i < CoreManager::LoggingPeriods.size(); ++i)
        m_ui->cbLoggingPeriod->addItem(tr(periodTexts[i]), CoreManager::LoggingPeriods.at(i));
    // findData() gives -1 for a period that is not offered, and the box then shows no choice. The
    // box's signal is connected further down, so neither filling it nor this line writes a period
    // back to CoreManager.
    m_ui->cbLoggingPeriod->setCurrentIndex(
        m_ui->cbLoggingPeriod->findData(QVariant(qint64(coreManager->loggingPeriod())), Qt::UserRole));

    m_ui->tvLog->verticalHeader()->setDefaultSectionSize(22);
    m_ui->tvLog->horizontalHeader()->setDefaultSectionSize(90);
    m_ui->tvLog->setColumnWidth(0, 120);
    m_ui->tvLog->setColumnWidth(1, 60);
    // Those widths are the least; the time of day and the headers always show whole.
    new ColumnFitter(m_ui->tvLog);

    connect(m_ui->cbLoggingPeriod, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        m_coreManager->setLoggingPeriod(m_ui->cbLoggingPeriod->currentData(Qt::UserRole).toLongLong());
    });
}

// Defined here, where ui_WdgParameterLog.h makes the form's class complete, as the unique_ptr
// needs in order to delete it.
WdgParameterLog::~WdgParameterLog() = default;

QString WdgParameterLog::exportCaption() const
{
    return tr("Export Parameter Log");
}

// Csv gets the CSV writer, any other format the XML one. The function runs in a worker, so both
// lambdas capture nothing of the page and work only with the arguments they are given.
WdgLogBase::Exporter WdgParameterLog::exporter(ExportFormat format) const
{
    if (format == ExportFormat::Csv)
        return [](const QString &fileName, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
            return CsvExport::exportParameterLog(fileName, model, error, progress);
        };
    return [](const QString &fileName, QAbstractItemModel *model, QString *error, const ExportProgress &progress) {
        return XmlExportManager::exportParameterLog(fileName, model, error, progress);
    };
}
