#pragma once

#include "widgets/WidgetBase.h"

#include "records/LogExport.h"

#include <memory>

class ConnectionHub;
class CoreManager;
class DeviceModel;
class IniSettings;
class JobControl;
class LogFilter;
class LogFilterProxyModel;
class LogTableModel;
class QAbstractItemModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;
class UnitNameProxyModel;

// What the two log pages have in common: the log in a table through an address and date filter, the filter
// panel, the export, and the clear-log command of the servicer level. The pages bring their forms. Loading,
// filtering and exporting run in workers, shown by a progress bar with a Cancel button (one at a time).
class WdgLogBase : public WidgetBase
{
    Q_OBJECT

public:
    // Whether the units' register map has a register for "Clear log"; the button is offered only then.
    static bool ClearLogHasRegister();
    enum class ExportFormat { Spreadsheet, Csv };

    ~WdgLogBase() override;

    void setControlState(ControlState state) override;
    LogFilterProxyModel *filterModel() const { return m_filter; }
    // The rows an export writes, as they are now: the filtered rows or the whole log.
    LogSnapshotModel::Rows exportRows() const;
    // Loading, filtering or exporting is under way.
    bool isWorking() const;

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;
    void onAccessLevelChanged();
    void exportLog();
    // Starts writing the log (as the export option says) to the file in a worker, adding the format's suffix
    // to a new name without one; the status line tells how it went. Returns the name to be written. A name
    // ending in ".csv" is always CSV.
    QString exportToFile(QString fileName, ExportFormat format = ExportFormat::Spreadsheet);
    // Stops what is under way; filters and files stay as they were.
    void cancelWork();
    // Selects the record at this position of the log and scrolls to it, clearing the filters when they hide it.
    void showRecord(int position);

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
        QProgressBar *pbWork;
        QPushButton *btCancelWork;
    };
    using Exporter = LogExport::Writer;

    WdgLogBase(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, IniSettings *settings, const QString &settingsGroup, int clearLogValue,
               QWidget *parent);

    // Called by the page once its form is built, with the log model to show.
    void setUp(const Widgets &widgets, LogTableModel *logModel);
    void registerAll() override;
    // Escape closes the filter panel, giving the focus back to its button.
    void keyPressEvent(QKeyEvent *event) override;

    // The page's caption of the save dialog and its export.
    virtual QString exportCaption() const = 0;
    // The function that writes the format; it runs in a worker.
    virtual Exporter exporter(ExportFormat format) const = 0;

    CoreManager *m_coreManager;

    // A text of the common part in the page's own translation context (each page lists them for the catalogue).
    QString pageTr(const char *source, int n = -1) const;

private:
    void updateLabels();
    void showFilter();
    void applyFilter(const LogFilter &filter);
    void updateWork();
    void updateEmptyNote();
    // Says when the table holds only the newest of the rows.
    void noteRowLimit();
    void showProgress();
    void finishExport(const QString &error, bool cancelled);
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
    LogTableModel *m_logModel = nullptr;
    LogFilterProxyModel *m_filter;
    // What the table shows: the filtered rows with the units' names.
    UnitNameProxyModel *m_shown;
    std::unique_ptr<LogExport> m_export;
    QTimer *m_progressTimer;
    QString m_allAddressesText;
    QString m_allDatesText;
    QString m_addressFilterText;
    QString m_dateFilterText;
    // Over the table when a filter leaves no row, so that an empty table is not taken for an empty log.
    QLabel *m_emptyNote = nullptr;
};
