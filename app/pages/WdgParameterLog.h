#pragma once

#include "pages/WdgLogBase.h"

#include <memory>

namespace Ui {
class WdgParameterLog;
}

// The "Parameter Log" page: the measurements logged per device and period, and the logging period, filtered and exported.
class WdgParameterLog : public WdgLogBase
{
    Q_OBJECT

public:
    WdgParameterLog(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
            CoreManager *coreManager, IniSettings *settings, QWidget *parent = nullptr);
    ~WdgParameterLog() override;

protected:
    QString exportCaption() const override;
    Exporter exporter(ExportFormat format) const override;

private:
    std::unique_ptr<Ui::WdgParameterLog> m_ui;
};
