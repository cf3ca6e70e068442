#pragma once

#include "widgets/WidgetBase.h"

#include <memory>

class ConnectionHub;
class CoreManager;
class DeviceModel;

namespace Ui {
class WdgControl;
}

// The "Control" page: working mode (Servicer level), inverter on and off, and a timed battery test of the
// current device.
class WdgControl : public WidgetBase
{
    Q_OBJECT

public:
    WdgControl(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, QWidget *parent = nullptr);
    ~WdgControl() override;

    void setControlState(ControlState state) override;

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
    void send(unsigned long key, const QVariant &value, bool batteryTest);

    std::unique_ptr<Ui::WdgControl> m_ui;
    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    bool m_batteryTestRunning = false;
    bool m_testRequested = false;
    bool m_invertorOn = false;
    bool m_invertorFault = false;
    bool m_noConnection = false;
    ControlState m_controlState = ControlState::Idle;
};
