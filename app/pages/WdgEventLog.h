#pragma once

#include "pages/WdgLogBase.h"

#include <memory>

namespace Ui {
class WdgEventLog;
}

// The "Event Log" page: the events recorded while polling, newest first, filtered and exported.
class WdgEventLog : public WdgLogBase
{
    Q_OBJECT

public:
    WdgEventLog(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
            CoreManager *coreManager, IniSettings *settings, QWidget *parent = nullptr);
    ~WdgEventLog() override;

protected:
    QString exportCaption() const override;
    Exporter exporter(ExportFormat format) const override;

private:
    std::unique_ptr<Ui::WdgEventLog> m_ui;
};
