#include "pages/WdgEventLog.h"

#include "ui_WdgEventLog.h"

#include "records/CoreManager.h"
#include "widgets/ColumnFitter.h"
#include "records/EventLogModel.h"
#include "records/XmlExportManager.h"

WdgEventLog::WdgEventLog(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                         TimeManager *timeManager, CoreManager *coreManager, IniSettings *settings, QWidget *parent)
    : WdgLogBase(hub, slotManager, deviceModel, timeManager, coreManager, settings, QStringLiteral("EventLog"), 1,
                 parent)
    , m_ui(std::make_unique<Ui::WdgEventLog>())
{
    m_ui->setupUi(this);
    EventLogModel *log = coreManager->eventLogModel();
    setUp({m_ui->tvLog, m_ui->wdgSettings, m_ui->dateMin, m_ui->dateMax, m_ui->chbUseMaxDate, m_ui->btResetDateFilter,
           m_ui->btApplyDateFilter, m_ui->fdCurrentDate, m_ui->numAddressFilter, m_ui->btResetAddressFilter,
           m_ui->btApplyAddressFilter, m_ui->fdCurrentAddress, m_ui->fdCurrentFilters, m_ui->btShowFilters,
           m_ui->btClearLog, m_ui->chbExportFiltered, m_ui->btExport},
          log);
    const int widths[] = {120, 60, 300, 100};
    for (int column = 0; column < 4; ++column)
        m_ui->tvLog->setColumnWidth(column, widths[column]);
    // Those widths are the least; the time of day and the headers always show whole.
    new ColumnFitter(m_ui->tvLog);
    log->load();
}

WdgEventLog::~WdgEventLog() = default;

QString WdgEventLog::exportCaption() const
{
    return tr("Export Event Log");
}

bool WdgEventLog::exportTo(const QString &fileName, QAbstractItemModel *model, QString *error) const
{
    return XmlExportManager::exportEventLog(fileName, model, error);
}
