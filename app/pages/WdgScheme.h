#pragma once

#include "widgets/WidgetBase.h"

#include <memory>

class AlarmListModel;
class DeviceModel;
class QLineEdit;
class UnitStatus;
class WdgSchemePaint;

namespace Ui {
class WdgScheme;
}

// The "Scheme" page: the live mimic diagram of the current device, its measured values and its active alarms.
class WdgScheme : public WidgetBase
{
    Q_OBJECT

public:
    WdgScheme(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager, QWidget *parent = nullptr);
    ~WdgScheme() override;

    WdgSchemePaint *diagram() const;
    AlarmListModel *alarmModel() const { return m_alarmModel; }

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;

protected:
    void registerAll() override;

private:
    void showNumber(unsigned long key, QLineEdit *edit, bool decimal);
    // Names the value fields for screen readers; their descriptions follow the values.
    void nameValueFields();
    void showVoltages();
    void updateAlarmHeader();
    void resetAlarms();
    // The grey picture and an empty list: nothing is known of the alarms.
    void showAlarmsUnknown();
    void clearValues();
    void clearPage();
    // The current unit's status: the picture, the lamp and the alarm list follow it.
    void showStatus(int address, const UnitStatus &status);
    QVector<QLineEdit *> valueEdits() const;

    std::unique_ptr<Ui::WdgScheme> m_ui;
    DeviceModel *m_deviceModel;
    AlarmListModel *m_alarmModel;
    double m_positiveVoltage = 0;
    double m_negativeVoltage = 0;
    int m_batteryCount = 1;
};
