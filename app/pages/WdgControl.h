#pragma once

#include "devices/CommandRunner.h"
#include "widgets/Confirmation.h"
#include "widgets/WidgetBase.h"

#include <memory>

class CoreManager;
class DeviceModel;
class UnitStatus;

namespace Ui {
class WdgControl;
}

// The "Control" page: working mode (Servicer level), inverter on and off, and a timed battery test of the
// current device. It names the device it acts on, acts only on a listed device that answers, asks the
// operator before every command, and shows a command pending until the unit has carried it out or not.
class WdgControl : public WidgetBase
{
    Q_OBJECT

public:
    // The last battery test of this run as the status tells it: under way, passed, failed with the alarms seen
    // while it ran, or stopped.
    static QString TestOutcomeText(const UnitStatus &status);
    WdgControl(CommandRunner *commands, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, QWidget *parent = nullptr);
    ~WdgControl() override;

    void setControlState(ControlState state) override;
    void setConfirmation(const Confirmation &confirmation) { m_confirm = confirmation; }

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;
    void onAccessLevelChanged();

protected:
    void registerAll() override;

private:
    void updateEnabling();
    void showInvertor();
    void showNoConnection();
    void showStatus(int address, const UnitStatus &status);
    void onCurrentDeviceChanged();
    void command(CommandRunner::Command command, int value, const QString &question);
    void showCommandButtons();

    std::unique_ptr<Ui::WdgControl> m_ui;
    CommandRunner *m_commands;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    bool m_batteryTestRunning = false;
    bool m_invertorOn = false;
    bool m_invertorFault = false;
    // No listed device is current, or the current one has not answered its last ping.
    bool m_noConnection = true;
    ControlState m_controlState = ControlState::Idle;
    Confirmation m_confirm = Confirm::askOperator;
};
