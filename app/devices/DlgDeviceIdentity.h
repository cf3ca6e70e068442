#pragma once

#include "devices/DeviceIdentity.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class DlgDeviceIdentity;
}

// Edits what the operator knows of a unit: maker, model, serial number, location and battery date. Save is
// offered only while every part can be kept; what is wrong is said under the fields.
class DlgDeviceIdentity : public QDialog
{
    Q_OBJECT

public:
    DlgDeviceIdentity(const QString &device, const DeviceIdentity &identity, QWidget *parent = nullptr);
    ~DlgDeviceIdentity() override;

    DeviceIdentity identity() const;

private:
    QLineEdit *edit(DeviceIdentity::Field field) const;
    void check();

    std::unique_ptr<Ui::DlgDeviceIdentity> m_ui;
};
