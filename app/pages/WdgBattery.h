#pragma once

#include "widgets/WidgetBase.h"

class BatteryHealthBoard;
class BatteryTestScheduler;
class CoreManager;
class DeviceModel;
class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class UnitStatusBoard;

// The "Battery" page: the current unit's battery health from its discharges, its band of uncertainty over time
// and each discharge as a point, the day it is predicted under 80 %, the test schedule, the last results, and
// the operator's deep discharge.
class WdgBattery : public WidgetBase
{
    Q_OBJECT

public:
    // Discharges listed in the table, newest first.
    static constexpr int ListedDischarges = 20;

    WdgBattery(const BatteryHealthBoard *health, BatteryTestScheduler *tests, const UnitStatusBoard *statuses,
               DeviceModel *deviceModel, CoreManager *coreManager, SlotManager *slotManager, TimeManager *timeManager,
               QWidget *parent = nullptr);

    QCustomPlot *plot() const { return m_plot; }

signals:
    void noticeReported(const QString &message);
    void failureReported(int code, const QString &message);

private:
    // Shows the current unit again, once the event loop is free (several changes come together).
    void scheduleShow();
    void show();
    void askDeepTest();

    const BatteryHealthBoard *m_health;
    BatteryTestScheduler *m_tests;
    const UnitStatusBoard *m_statuses;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    QLabel *m_header;
    QLabel *m_summary;
    QLabel *m_schedule;
    QLabel *m_lastTest;
    QCustomPlot *m_plot;
    QTableWidget *m_discharges;
    QPushButton *m_deepTest;
    QTimer *m_showTimer;
};
