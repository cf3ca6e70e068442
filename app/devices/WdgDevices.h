#pragma once

#include "widgets/Confirmation.h"
#include "widgets/WidgetBase.h"

#include <QPointer>

#include <functional>
#include <memory>

class BusSearch;
class ConnectionHub;
class CoreManager;
class DeviceItemDelegate;
class DeviceModel;
class MessageHandler;
class QItemSelectionModel;
class QPushButton;
class QWidget;

namespace Ui {
class WdgDevices;
}

// The device panel below the tabs: the device strip and the options to search the bus, add a device by hand,
// and reorder or delete devices. The selected column is the current device.
class WdgDevices : public WidgetBase
{
    Q_OBJECT

public:
    WdgDevices(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
               CoreManager *coreManager, MessageHandler *messageHandler, QWidget *parent = nullptr);
    ~WdgDevices() override;

    void setConfirmation(const Confirmation &confirmation) { m_confirm = confirmation; }
    // Asked before another device becomes current; false keeps the current one selected.
    void setLeaveGuard(const std::function<bool()> &mayLeave) { m_mayLeave = mayLeave; }

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;

protected:
    void registerAll() override;
    // Escape closes the option page open, giving the focus back to its button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Starts a search over the range, or cancels the one under way.
    void search();
    void finishSearch(BusSearch *search, int skipped);
    void toggleMenu(QWidget *page, QPushButton *button);
    void resetMenuButtons();
    void closeMenu();
    void onSelectionChanged();
    void selectColumn(int column);
    int selectedColumn() const;
    void updateEditButtons();
    void addWithoutSearch();
    void addDevice(int address, const QString &name);
    void moveLeft();
    void moveRight();
    void deleteDevice();
    void setMenuButtonsEnabled(bool enabled);
    // Offers the lowest address not listed yet in the add page.
    void proposeFreeAddress();
    void renameSelected();
    void editIdentity();
    QString renamedText(int address, const QString &oldName, const QString &newName) const;
    void tell(const QString &text);
    // The device in a column as the operator knows it: name and address.
    QString describe(int column) const;

    std::unique_ptr<Ui::WdgDevices> m_ui;
    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    MessageHandler *m_messageHandler;
    QItemSelectionModel *m_selectionModel = nullptr;
    DeviceItemDelegate *m_delegate = nullptr;
    Confirmation m_confirm = Confirm::askOperator;
    QPointer<BusSearch> m_search;
    std::function<bool()> m_mayLeave;
    bool m_revertingSelection = false;
};
