#include "pages/WdgLogBase.h"

#include "async/Token.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "records/AddressFilterProxyModel.h"
#include "records/CoreManager.h"
#include "records/DateFilterProxyModel.h"
#include "util/IniSettings.h"
#include "util/Utils.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace {
const QString ExportKey = QStringLiteral("ExportFiltered");
} // namespace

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
    , m_addressFilter(new AddressFilterProxyModel)
    , m_dateFilter(new DateFilterProxyModel(0))
{
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgLogBase::onAccessLevelChanged);
}

WdgLogBase::~WdgLogBase()
{
    if (m_w.chbExportFiltered)
        m_settings->setValue(m_settingsGroup, ExportKey, m_w.chbExportFiltered->isChecked());
    if (m_w.tvLog)
        m_w.tvLog->setModel(nullptr);
    delete m_dateFilter;
    delete m_addressFilter;
}

void WdgLogBase::setUp(const Widgets &widgets, QAbstractItemModel *logModel)
{
    m_w = widgets;
    m_logModel = logModel;
    // Here, not in the constructor: the page's own class is known now, and with it the translation context.
    m_allAddressesText = pageTr("All addresses");
    m_allDatesText = pageTr("All dates");
    m_addressFilterText = m_allAddressesText;
    m_dateFilterText = m_allDatesText;
    m_w.chbExportFiltered->setChecked(m_settings->getValue(m_settingsGroup, ExportKey, false).toBool());
    m_w.btClearLog->setVisible(isServicer());

    // The dates in the form the labels and the log show them.
    m_w.dateMin->setDisplayFormat(Utils::DateFormat);
    m_w.dateMax->setDisplayFormat(Utils::DateFormat);
    m_w.dateMin->setDate(QDate::currentDate());
    m_w.dateMax->setDate(QDate::currentDate());
    m_w.dateMax->setEnabled(false);
    m_w.chbUseMaxDate->setChecked(false);
    m_w.btShowFilters->setObjectName(QStringLiteral("left-aligned"));
    m_w.wdgSettings->hide();
    updateLabels();
    m_w.btResetAddressFilter->setEnabled(false);
    m_w.btResetDateFilter->setEnabled(false);

    m_addressFilter->setSourceModel(logModel);
    m_dateFilter->setSourceModel(m_addressFilter);
    m_w.tvLog->setModel(m_dateFilter);
    m_w.tvLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_w.tvLog->verticalHeader()->setDefaultSectionSize(22);

    connect(m_w.btExport, &QPushButton::clicked, this, &WdgLogBase::exportLog);
    connect(m_w.btApplyAddressFilter, &QPushButton::clicked, this, &WdgLogBase::applyAddressFilter);
    connect(m_w.btResetAddressFilter, &QPushButton::clicked, this, &WdgLogBase::resetAddressFilter);
    connect(m_w.btApplyDateFilter, &QPushButton::clicked, this, &WdgLogBase::applyDateFilter);
    connect(m_w.btResetDateFilter, &QPushButton::clicked, this, &WdgLogBase::resetDateFilter);
    connect(m_w.chbUseMaxDate, &QCheckBox::stateChanged, this,
            [this] { m_w.dateMax->setEnabled(m_w.chbUseMaxDate->isChecked()); });
    connect(m_w.dateMin, &QDateEdit::editingFinished, this, [this] {
        if (m_w.dateMin->date() > m_w.dateMax->date())
            m_w.dateMax->setDate(m_w.dateMin->date());
    });
    connect(m_w.dateMax, &QDateEdit::editingFinished, this, [this] {
        if (m_w.dateMax->date() < m_w.dateMin->date())
            m_w.dateMin->setDate(m_w.dateMax->date());
    });
    connect(m_w.btShowFilters, &QPushButton::clicked, this, &WdgLogBase::toggleFilterPanel);
    registerAll();
    WidgetBase::onDisconnect();
    m_w.btClearLog->setEnabled(false);
}

QString WdgLogBase::pageTr(const char *source, int n) const
{
    return QCoreApplication::translate(metaObject()->className(), source, nullptr, n);
}

void WdgLogBase::registerAll()
{
    connect(m_w.btClearLog, &QPushButton::clicked, this, &WdgLogBase::clearLog);
}

QAbstractItemModel *WdgLogBase::exportModel() const
{
    return m_w.chbExportFiltered->isChecked() ? static_cast<QAbstractItemModel *>(m_dateFilter) : m_logModel;
}

void WdgLogBase::setControlState(ControlState state)
{
    m_w.btClearLog->setEnabled(state != ControlState::Busy && isConnected());
}

void WdgLogBase::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    m_w.btClearLog->setVisible(isServicer());
    m_w.btClearLog->setEnabled(true);
}

void WdgLogBase::onDisconnect()
{
    WidgetBase::onDisconnect();
    m_w.btClearLog->setEnabled(false);
}

void WdgLogBase::onAccessLevelChanged()
{
    m_w.btClearLog->setVisible(isServicer());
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

void WdgLogBase::applyAddressFilter()
{
    const int address = m_w.numAddressFilter->value();
    m_addressFilterText = pageTr("address = %1").arg(address);
    updateLabels();
    m_addressFilter->setAddress(address);
    m_w.btResetAddressFilter->setEnabled(true);
}

void WdgLogBase::resetAddressFilter()
{
    m_addressFilterText = m_allAddressesText;
    updateLabels();
    m_addressFilter->setAddress(-1);
    m_w.btResetAddressFilter->setEnabled(false);
}

void WdgLogBase::applyDateFilter()
{
    const QString from = m_w.dateMin->date().toString(Utils::DateFormat);
    const QString to = m_w.dateMax->date().toString(Utils::DateFormat);
    const bool useMax = m_w.chbUseMaxDate->isChecked();
    m_dateFilterText = useMax ? pageTr("from %1 to %2").arg(from, to) : pageTr("from %1").arg(from);
    updateLabels();
    m_dateFilter->setDateFilter(m_w.dateMin->date(), m_w.dateMax->date(), useMax);
    m_w.btResetDateFilter->setEnabled(true);
}

void WdgLogBase::resetDateFilter()
{
    m_dateFilterText = m_allDatesText;
    updateLabels();
    m_dateFilter->resetDateFilter();
    m_w.btResetDateFilter->setEnabled(false);
}

void WdgLogBase::toggleFilterPanel()
{
    const bool show = !m_w.wdgSettings->isVisible();
    m_w.wdgSettings->setVisible(show);
    m_w.btShowFilters->setText(show ? pageTr("Hide options") : pageTr("Filters..."));
    m_w.btShowFilters->setIcon(QIcon(show ? QStringLiteral(":/res/arrowRight12.png")
                                          : QStringLiteral(":/res/arrowLeft12.png")));
}

void WdgLogBase::exportLog()
{
    const QString spreadsheet = pageTr("Xml Files (*.xml)");
    const QString csv = pageTr("CSV Files (*.csv)");
    QString chosenFilter;
    const QString fileName = QFileDialog::getSaveFileName(this, exportCaption(), Utils::DefaultLocation,
                                                          spreadsheet + QStringLiteral(";;") + csv, &chosenFilter);
    if (!fileName.isEmpty())
        exportToFile(fileName, chosenFilter == csv ? ExportFormat::Csv : ExportFormat::Spreadsheet);
}

QString WdgLogBase::exportToFile(QString fileName, ExportFormat format)
{
    // An existing name was chosen as it stands; a new one without a suffix gets the format's.
    const QFileInfo chosen(fileName);
    if (chosen.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        format = ExportFormat::Csv;
    if (chosen.suffix().isEmpty() && !chosen.exists())
        fileName += format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xml");
    QAbstractItemModel *model = exportModel();
    QString error;
    if (!exportTo(fileName, format, model, &error)) {
        emit failureReported(-1, pageTr("Export to %1 failed: %2").arg(QDir::toNativeSeparators(fileName), error));
        return fileName;
    }
    emit noticeReported(pageTr("Exported %n row(s) to %1", model->rowCount()).arg(QDir::toNativeSeparators(fileName)));
    return fileName;
}

void WdgLogBase::clearLog()
{
    if (m_deviceModel->currentAddress() == -1) {
        emit failureReported(-1, pageTr("No device selected: select the device whose log is to be cleared"));
        return;
    }
    m_w.btClearLog->setEnabled(false);
    const QPointer<WdgLogBase> self(this);
    const auto ended = [self] {
        if (self && self->isConnected())
            self->m_w.btClearLog->setEnabled(true);
    };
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
