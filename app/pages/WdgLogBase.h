#pragma once

#include "widgets/WidgetBase.h"

class AddressFilterProxyModel;
class ConnectionHub;
class CoreManager;
class DateFilterProxyModel;
class DeviceModel;
class IniSettings;
class QAbstractItemModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// What the two log pages have in common: the log in a table through an address and a date filter, the filter
// panel, the export, and the clear-log command of the servicer level. The pages bring their forms.
class WdgLogBase : public WidgetBase
{
    Q_OBJECT

public:
    enum class ExportFormat { Spreadsheet, Csv };

    ~WdgLogBase() override;

    void setControlState(ControlState state) override;
    AddressFilterProxyModel *addressFilter() const { return m_addressFilter; }
    DateFilterProxyModel *dateFilter() const { return m_dateFilter; }
    // The model an export writes: the filtered rows or the whole log.
    QAbstractItemModel *exportModel() const;

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;
    void onAccessLevelChanged();
    void exportLog();
    // Writes the log (as the export option says) to the file, adding the format's suffix to a new name without
    // one, and reports how it went; returns the name written. A name ending in ".csv" is always CSV.
    QString exportToFile(QString fileName, ExportFormat format = ExportFormat::Spreadsheet);

signals:
    // The device refused the clear-log command, or an export failed; the status line shows it.
    void failureReported(int code, const QString &message);
    // A long action ended well (an export); the status line shows it.
    void noticeReported(const QString &message);

protected:
    // The widgets of a page's form that the common part drives.
    struct Widgets
    {
        QTableView *tvLog;
        QWidget *wdgSettings;
        QDateEdit *dateMin;
        QDateEdit *dateMax;
        QCheckBox *chbUseMaxDate;
        QPushButton *btResetDateFilter;
        QPushButton *btApplyDateFilter;
        QLabel *fdCurrentDate;
        QSpinBox *numAddressFilter;
        QPushButton *btResetAddressFilter;
        QPushButton *btApplyAddressFilter;
        QLabel *fdCurrentAddress;
        QLabel *fdCurrentFilters;
        QPushButton *btShowFilters;
        QPushButton *btClearLog;
        QCheckBox *chbExportFiltered;
        QPushButton *btExport;
    };

    WdgLogBase(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, IniSettings *settings, const QString &settingsGroup, int clearLogValue,
               QWidget *parent);

    // Called by the page once its form is built, with the log model to show.
    void setUp(const Widgets &widgets, QAbstractItemModel *logModel);
    void registerAll() override;

    // The page's caption of the save dialog and its export.
    virtual QString exportCaption() const = 0;
    virtual bool exportTo(const QString &fileName, ExportFormat format, QAbstractItemModel *model,
                          QString *error) const = 0;

    CoreManager *m_coreManager;

    // A text of the common part in the page's own translation context (each page lists them for the catalogue).
    QString pageTr(const char *source, int n = -1) const;

private:
    void updateLabels();
    void applyAddressFilter();
    void resetAddressFilter();
    void applyDateFilter();
    void resetDateFilter();
    void toggleFilterPanel();
    void clearLog();
    bool isServicer() const;

    Widgets m_w{};
    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    IniSettings *m_settings;
    QString m_settingsGroup;
    int m_clearLogValue;
    QAbstractItemModel *m_logModel = nullptr;
    AddressFilterProxyModel *m_addressFilter;
    DateFilterProxyModel *m_dateFilter;
    QString m_allAddressesText;
    QString m_allDatesText;
    QString m_addressFilterText;
    QString m_dateFilterText;
};
