#pragma once

#include "devices/UnitStatus.h"
#include "params/DeviceModelBase.h"

#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ConnectionHub;
class Device;
class DeviceIdentity;
class IniSettings;
class MessageHandler;
class MappedParameter;
class SlotManager;
class UnitStatusBoard;

// The device list: a transposed table (a column per device, rows address, name and state), kept in the
// settings file, with the current device, and the place where every device parameter's values and errors
// are handed to the setter slots.
class DeviceModel : public DeviceModelBase
{
    Q_OBJECT

public:
    // The unit addresses of a Modbus bus (0 is broadcast, 248 and above reserved).
    static constexpr int MinAddress = 1;
    static constexpr int MaxAddress = 247;
    // The address cell's lamp (a Lamp) under this role; the views draw it.
    static constexpr int LampRole = Qt::UserRole + 1;
    enum class Lamp { Offline, Normal, Alarm };
    // The longest part of a device's identity shown whole in the page header.
    static constexpr int HeaderPartLength = 24;

    // The devices of the settings file's list ("address, name, ..."), each unit address once; what was left
    // out is described in leftOut.
    static QVector<QPair<int, QString>> ParseStoredList(const QVariantList &stored, QStringList *leftOut);

    DeviceModel(ConnectionHub *hub, SlotManager *slotManager, MessageHandler *messageHandler, IniSettings *settings,
                QObject *parent = nullptr);
    ~DeviceModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The battery's health and next test as the device's tool tip tells them.
    static QStringList BatteryLines(const UnitStatus::Battery &battery);
    // The lamps and states follow the units' statuses on this board from now on.
    void followStatuses(const UnitStatusBoard *statuses);
    const UnitStatusBoard *statuses() const { return m_statuses; }
    void addDevice(int address, const QString &name);
    // What the operator entered of a listed unit's identity; kept in the settings file at once.
    void setIdentity(int address, const DeviceIdentity &identity);
    void moveLeft(int column);
    void moveRight(int column);
    void removeDevice(int column);
    void setCurrentAddress(int address);
    int currentAddress() const { return m_currentAddress; }
    // A listed device as the operator knows it: its name and address; empty for an address not listed.
    QString deviceText(int address) const;
    QString currentDeviceText() const { return deviceText(m_currentAddress); }
    // The header of the pages that act on the current device.
    QString currentDeviceHeader() const;
    Device *device(int column) const { return m_devices.value(column, nullptr); }
    Device *deviceByAddress(int address) const;

    QVector<MappedParameter *> deviceParameters(int address, const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> currentParameters(const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> allParameters(const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> changedParameters(const QVector<unsigned long> &keys) override;
    // The edited parameters of the current device with the values their widgets hold, the parameters left
    // untouched; a widget that cannot tell its value is left out.
    QVector<QPair<MappedParameter *, QVariant>> changedValues(const QVector<unsigned long> &keys) const;

signals:
    void noCurrentAddress();
    // The current device changed: another listed device, or none (-1).
    void currentAddressChanged(int address);
    // The operator gave a listed device another name.
    void deviceRenamed(int address, const QString &oldName, const QString &newName);
    void identityChanged(int address);

private:
    void load();
    // Written on every change, so that a crash does not lose the operator's edits.
    void save() const;
    void disconnectAll();
    void dispatchValue(MappedParameter *parameter) const;
    void dispatchError(MappedParameter *parameter) const;

    SlotManager *m_slotManager;
    MessageHandler *m_messageHandler;
    IniSettings *m_settings;
    QVector<Device *> m_devices;
    // Taken out of the list but kept until exit: queued reads may still call back into their parameters.
    QVector<Device *> m_removed;
    // No device is current until a listed one is selected.
    int m_currentAddress = -1;
    const UnitStatusBoard *m_statuses = nullptr;
    bool m_loading = false;
};
