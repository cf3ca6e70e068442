#pragma once

#include "widgets/Confirmation.h"
#include "widgets/WidgetBase.h"

#include <memory>

class ConnectionHub;
class CoreManager;
class DeviceModel;

namespace Ui {
class WdgControl;
}

// The "Control" page: working mode (Servicer level), inverter on and off, and a timed battery test of the
// current device. It names the device it acts on, acts only on a listed device that answers, and asks the
// operator before every command.
class WdgControl : public WidgetBase
{
    Q_OBJECT

public:
    WdgControl(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, QWidget *parent = nullptr);
    ~WdgControl() override;

    void setControlState(ControlState state) override;
    void setConfirmation(const Confirmation &confirmation) { m_confirm = confirmation; }

signals:
    // A command failed; the status line shows it.
    void failureReported(int code, const QString &message);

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
    void onCurrentDeviceChanged();
    void command(unsigned long key, const QVariant &value, const QString &question, bool batteryTest);
    void send(int address, unsigned long key, const QVariant &value, bool batteryTest);

    std::unique_ptr<Ui::WdgControl> m_ui;
    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    bool m_batteryTestRunning = false;
    bool m_testRequested = false;
    bool m_invertorOn = false;
    bool m_invertorFault = false;
    // No listed device is current, or the current one has not answered its last ping.
    bool m_noConnection = true;
    ControlState m_controlState = ControlState::Idle;
    Confirmation m_confirm = Confirm::askOperator;
};
