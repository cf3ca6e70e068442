#pragma once

class DeviceModel;
class QLabel;

// The bold line over a page that acts on the current unit: its name, address and identity, kept up to date
// as the operator picks, renames or describes the unit.
class DeviceHeader
{
public:
    static void Follow(QLabel *label, const DeviceModel *devices);
};
