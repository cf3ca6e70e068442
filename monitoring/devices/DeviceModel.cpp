#include "devices/DeviceModel.h"

#include "devices/Device.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QSet>
#include <cmath>


namespace {
const QString Group = QStringLiteral("Devices");
const QString Key = QStringLiteral("DeviceVector");
constexpr int FieldCount = 3;
} // namespace

DeviceModel::DeviceModel(ConnectionHub *hub, SlotManager *slotManager, MessageHandler *messageHandler,
                         IniSettings *settings, QObject *parent)
    : DeviceModelBase(parent)
    , m_slotManager(slotManager)
    , m_messageHandler(messageHandler)
    , m_settings(settings)
{
    connect(hub, &ConnectionHub::connectionClosed, this, &DeviceModel::disconnectAll);
    load();
}

DeviceModel::~DeviceModel()
{
    // Every change was saved when it was made; a list as read stays in the file as the operator wrote it.
    qDeleteAll(m_devices);
    qDeleteAll(m_removed);
}

int DeviceModel::rowCount(const QModelIndex &) const
{
    return FieldCount;
}

int DeviceModel::columnCount(const QModelIndex &) const
{
    return m_devices.size();
}

QVariant DeviceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_devices.size() || index.row() >= FieldCount)
        return {};
    const Device *device = m_devices.at(index.column());
    const auto field = DeviceField(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return device->text(field);
    if (role == Qt::ToolTipRole) {
        QStringList lines{deviceText(device->address())};
        lines << device->identity().details();
        if (m_statuses)
            lines << BatteryLines(m_statuses->status(device->address()).battery);
        return lines.join(QLatin1Char('\n'));
    }
    if (role == Qt::AccessibleTextRole && field != DeviceField::Name)
        return device->accessibleText();
    if (role == Qt::AccessibleDescriptionRole && field == DeviceField::Address) {
        if (!device->isOnline())
            return tr("Grey lamp: not answering");
        if (device->hasAlarm())
            return tr("Red lamp: alarm");
        return device->isOutputOff() ? tr("Red lamp: output off") : tr("Green lamp: no alarm");
    }
    if (role == LampRole && field == DeviceField::Address) {
        const Lamp lamp = !device->isOnline()                          ? Lamp::Offline
                          : device->hasAlarm() || device->isOutputOff() ? Lamp::Alarm
                                                                        : Lamp::Normal;
        return int(lamp);
    }
    return {};
}

Qt::ItemFlags DeviceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    const Qt::ItemFlags base = DeviceModelBase::flags(index);
    return DeviceField(index.row()) == DeviceField::Name ? base | Qt::ItemIsEditable : base;
}

bool DeviceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || DeviceField(index.row()) != DeviceField::Name
        || index.column() >= m_devices.size())
        return false;
    Device *device = m_devices.at(index.column());
    const QString oldName = device->name();
    device->setName(value.toString());
    emit dataChanged(index, index);
    save();
    if (oldName != device->name())
        emit deviceRenamed(device->address(), oldName, device->name());
    return true;
}

void DeviceModel::followStatuses(const UnitStatusBoard *statuses)
{
    m_statuses = statuses;
    connect(statuses, &UnitStatusBoard::statusUpdated, this, [this](int address, const UnitStatus &status) {
        if (Device *device = deviceByAddress(address))
            device->applyStatus(status);
    });
    connect(statuses, &UnitStatusBoard::batteryChanged, this, [this](int address) {
        for (int column = 0; column < m_devices.size(); ++column) {
            if (m_devices.at(column)->address() == address)
                emit dataChanged(index(0, column), index(FieldCount - 1, column), {Qt::ToolTipRole});
        }
    });
    for (Device *device : qAsConst(m_devices))
        device->applyStatus(statuses->status(device->address()));
}

QStringList DeviceModel::BatteryLines(const UnitStatus::Battery &battery)
{
    QStringList lines;
    if (battery.health) {
        lines << tr("Battery health %1 % (± %2)")
                     .arg(std::lround(*battery.health * 100))
                     .arg(std::lround(battery.healthError * 100));
        if (battery.replaceBy.isValid())
            lines << tr("Predicted under 80 % by %1").arg(battery.replaceBy.toString(Qt::ISODate));
    } else {
        lines << tr("Battery health not known yet");
    }
    if (battery.nextTest.isValid())
        lines << tr("Next battery test %1").arg(battery.nextTest.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return lines;
}

void DeviceModel::addDevice(int address, const QString &name)
{
    for (int column = 0; column < m_devices.size(); ++column) {
        if (m_devices.at(column)->address() == address) {
            m_devices.at(column)->setName(name);
            const QModelIndex cell = index(int(DeviceField::Name), column);
            emit dataChanged(cell, cell);
            save();
            return;
        }
    }

    auto *device = new Device(address, name);
    connect(device, &Device::dataChanged, this, [this, device](DeviceField) {
        const int column = m_devices.indexOf(device);
        if (column < 0)
            return;
        // The line a screen reader gets for the column names the device and its state together.
        emit dataChanged(index(0, column), index(FieldCount - 1, column));
    });
    connect(device, &Device::errorOccurred, m_messageHandler, &MessageHandler::handleError);
    const int column = m_devices.size();
    beginInsertColumns(QModelIndex(), column, column);
    m_devices.append(device);
    endInsertColumns();
    if (m_statuses)
        device->applyStatus(m_statuses->status(address));

    QVector<unsigned long> groups;
    for (int group : KeyUtils::keyGroups())
        groups.append(group);
    for (MappedParameter *parameter : device->parameters(groups)) {
        connect(parameter, &MappedParameter::valueReceived, this, [this, parameter] { dispatchValue(parameter); });
        connect(parameter, &MappedParameter::errorOccurred, this, [this, parameter] { dispatchError(parameter); });
    }
    save();
}

void DeviceModel::moveLeft(int column)
{
    if (column <= 0 || column >= m_devices.size())
        return;
    beginMoveColumns(QModelIndex(), column, column, QModelIndex(), column - 1);
    m_devices.move(column, column - 1);
    endMoveColumns();
    save();
}

void DeviceModel::moveRight(int column)
{
    if (column < 0 || column + 1 >= m_devices.size())
        return;
    beginMoveColumns(QModelIndex(), column, column, QModelIndex(), column + 2);
    m_devices.move(column, column + 1);
    endMoveColumns();
    save();
}

void DeviceModel::removeDevice(int column)
{
    if (column < 0 || column >= m_devices.size())
        return;
    beginRemoveColumns(QModelIndex(), column, column);
    Device *device = m_devices.takeAt(column);
    endRemoveColumns();
    device->QObject::disconnect(this);
    for (MappedParameter *parameter : device->parameters({0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000}))
        parameter->disconnect(this);
    m_removed.append(device);
    // A unit listed again later at this address may be another one.
    m_settings->beginGroup(Group);
    DeviceIdentity().save(*m_settings, device->address());
    m_settings->endGroup();
    save();
}

void DeviceModel::setCurrentAddress(int address)
{
    // An address that is not in the list is no current device: nothing may be sent to it.
    if (address != -1 && !deviceByAddress(address))
        address = -1;
    const bool changed = address != m_currentAddress;
    m_currentAddress = address;
    // The lamps follow the connection and the devices' answers, not which device is selected.
    if (address == -1)
        emit noCurrentAddress();
    if (changed) {
        m_slotManager->forgetCurrentDevice();
        emit currentAddressChanged(address);
    }
}

QString DeviceModel::deviceText(int address) const
{
    const Device *device = deviceByAddress(address);
    return device ? tr("%1 (address %2)").arg(device->name()).arg(device->address()) : QString();
}

QString DeviceModel::currentDeviceHeader() const
{
    const Device *device = deviceByAddress(m_currentAddress);
    if (!device)
        return tr("No device selected");
    // The header has the width of a page: long parts are cut there, the strip's tool tip has them whole.
    const QString identity = device->identity().summary(HeaderPartLength);
    const QString header = tr("Device: %1").arg(deviceText(m_currentAddress));
    return identity.isEmpty() ? header : tr("%1 \u2014 %2").arg(header, identity);
}

void DeviceModel::setIdentity(int address, const DeviceIdentity &identity)
{
    Device *device = deviceByAddress(address);
    if (!device || device->identity() == identity)
        return;
    device->setIdentity(identity);
    m_settings->beginGroup(Group);
    identity.save(*m_settings, address);
    m_settings->endGroup();
    const int column = m_devices.indexOf(device);
    emit dataChanged(index(0, column), index(FieldCount - 1, column), {Qt::ToolTipRole});
    emit identityChanged(address);
}

Device *DeviceModel::deviceByAddress(int address) const
{
    for (Device *device : m_devices) {
        if (device->address() == address)
            return device;
    }
    return nullptr;
}

QVector<MappedParameter *> DeviceModel::deviceParameters(int address, const QVector<unsigned long> &keys)
{
    Device *device = deviceByAddress(address);
    return device ? device->parameters(keys) : QVector<MappedParameter *>();
}

QVector<MappedParameter *> DeviceModel::currentParameters(const QVector<unsigned long> &keys)
{
    return deviceParameters(m_currentAddress, keys);
}

QVector<MappedParameter *> DeviceModel::allParameters(const QVector<unsigned long> &keys)
{
    QVector<MappedParameter *> all;
    for (Device *device : qAsConst(m_devices))
        all += device->parameters(keys);
    return all;
}

QVector<MappedParameter *> DeviceModel::changedParameters(const QVector<unsigned long> &keys)
{
    QVector<MappedParameter *> parameters;
    for (const auto &edit : changedValues(keys)) {
        edit.first->setValue(edit.second);
        parameters.append(edit.first);
    }
    return parameters;
}

QVector<QPair<MappedParameter *, QVariant>> DeviceModel::changedValues(const QVector<unsigned long> &keys) const
{
    QVector<unsigned long> changed;
    for (unsigned long key : keys) {
        for (int expanded : KeyUtils::expandKey(key)) {
            const GetterSlot *slot = m_slotManager->getterSlot(expanded);
            if (slot && slot->isChanged())
                changed.append(expanded);
        }
    }
    QVector<QPair<MappedParameter *, QVariant>> edits;
    Device *device = deviceByAddress(m_currentAddress);
    if (!device)
        return edits;
    for (MappedParameter *parameter : device->parameters(changed)) {
        // A widget that cannot tell its value (a bit group whose word was never read) is not written.
        const QVariant value = m_slotManager->getterSlot(parameter->key())->get(m_currentAddress);
        if (value.isValid())
            edits.append({parameter, value});
    }
    return edits;
}

QVector<QPair<int, QString>> DeviceModel::ParseStoredList(const QVariantList &stored, QStringList *leftOut)
{
    // A hand-edited list is taken as far as it makes sense: an entry that is no unit address (or a second
    // entry for one) would poll the broadcast address or a phantom twin, so it is left out and reported.
    QVector<QPair<int, QString>> devices;
    QSet<int> listed;
    for (int i = 0; i + 1 < stored.size(); i += 2) {
        const QString text = stored.at(i).toString().trimmed();
        bool number = false;
        const int address = text.toInt(&number);
        if (!number || address < MinAddress || address > MaxAddress) {
            leftOut->append(tr("\"%1\" (not an address from %2 to %3)").arg(text).arg(MinAddress).arg(MaxAddress));
            continue;
        }
        if (listed.contains(address)) {
            leftOut->append(tr("%1 (listed before)").arg(address));
            continue;
        }
        listed.insert(address);
        devices.append({address, stored.at(i + 1).toString()});
    }
    if (stored.size() % 2 != 0)
        leftOut->append(tr("\"%1\" (no name follows it)").arg(stored.last().toString()));
    return devices;
}

void DeviceModel::load()
{
    const QVariantList stored = m_settings->getValue(Group, Key, QVariantList()).toList();
    if (!m_devices.isEmpty()) {
        beginResetModel();
        qDeleteAll(m_devices);
        m_devices.clear();
        endResetModel();
    }
    QStringList leftOut;
    const QVector<QPair<int, QString>> devices = ParseStoredList(stored, &leftOut);
    m_loading = true;
    QStringList unusable;
    for (const auto &device : devices)
        addDevice(device.first, device.second);
    m_settings->beginGroup(Group);
    for (Device *device : qAsConst(m_devices))
        device->setIdentity(DeviceIdentity::Load(*m_settings, device->address(), &unusable));
    m_settings->endGroup();
    m_loading = false;
    if (!unusable.isEmpty() && m_messageHandler)
        m_messageHandler->handleError(-1, tr("Left out of the settings file's device identities: %1")
                                              .arg(unusable.join(QLatin1Char(' '))));
    if (!leftOut.isEmpty() && m_messageHandler)
        m_messageHandler->handleError(-1, tr("Devices left out of the settings file's list: %1")
                                              .arg(leftOut.join(QStringLiteral(", "))));
}

void DeviceModel::save() const
{
    if (m_loading)
        return;
    QVariantList stored;
    for (const Device *device : m_devices)
        stored << device->address() << device->name();
    m_settings->setValue(Group, Key, stored);
}

void DeviceModel::disconnectAll()
{
    for (Device *device : qAsConst(m_devices))
        device->disconnect();
}

void DeviceModel::dispatchValue(MappedParameter *parameter) const
{
    for (SetterSlot *slot : m_slotManager->setterSlotList(parameter->key())) {
        if (slot->type() == RegisterType::CurrentDevice && parameter->address() != m_currentAddress)
            continue;
        if (slot->setter())
            slot->setter()(parameter->address(), parameter->value());
    }
}

void DeviceModel::dispatchError(MappedParameter *parameter) const
{
    for (SetterSlot *slot : m_slotManager->setterSlotList(parameter->key())) {
        if (slot->type() == RegisterType::CurrentDevice && parameter->address() != m_currentAddress)
            continue;
        if (slot->errorHandler())
            slot->errorHandler()(parameter->address());
    }
}
