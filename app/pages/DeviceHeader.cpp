/*
 * Fills the label with the model's header text at once, then again on each of five model signals.
 * The label is the connections' context, so they end when it is destroyed.
 */
#include "pages/DeviceHeader.h"

#include "devices/DeviceModel.h"

#include <QLabel>

void DeviceHeader::Follow(QLabel *label, const DeviceModel *devices)
{
    const auto show = [label, devices] { label->setText(devices->currentDeviceHeader()); };
    show();
    QObject::connect(devices, &DeviceModel::currentAddressChanged, label, show);
    QObject::connect(devices, &DeviceModel::noCurrentAddress, label, show);
    QObject::connect(devices, &DeviceModel::deviceRenamed, label, show);
    QObject::connect(devices, &DeviceModel::identityChanged, label, show);
    QObject::connect(devices, &QAbstractItemModel::dataChanged, label, show);
}
