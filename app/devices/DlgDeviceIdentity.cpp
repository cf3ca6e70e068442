#include "devices/DlgDeviceIdentity.h"

#include "ui_DlgDeviceIdentity.h"

#include <QPushButton>

DlgDeviceIdentity::DlgDeviceIdentity(const QString &device, const DeviceIdentity &identity, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::DlgDeviceIdentity>())
{
    m_ui->setupUi(this);
    m_ui->stDevice->setText(tr("What you know of %1. It is served to Network UPS Tools clients, in the metrics and over SNMP; "
                               "leave a field empty when you do not know it.")
                                .arg(device));
    for (DeviceIdentity::Field field : DeviceIdentity::Fields()) {
        QLineEdit *line = edit(field);
        line->setText(identity.value(field));
        // A little room over the limit, so that a value too long is told rather than cut.
        line->setMaxLength(DeviceIdentity::MaxLength + 16);
        connect(line, &QLineEdit::textChanged, this, &DlgDeviceIdentity::check);
    }
    connect(m_ui->bbButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->bbButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    check();
}

DlgDeviceIdentity::~DlgDeviceIdentity() = default;

QLineEdit *DlgDeviceIdentity::edit(DeviceIdentity::Field field) const
{
    switch (field) {
    case DeviceIdentity::Field::Manufacturer:
        return m_ui->leManufacturer;
    case DeviceIdentity::Field::Model:
        return m_ui->leModel;
    case DeviceIdentity::Field::Serial:
        return m_ui->leSerial;
    case DeviceIdentity::Field::Location:
        return m_ui->leLocation;
    case DeviceIdentity::Field::BatteryDate:
        return m_ui->leBatteryDate;
    case DeviceIdentity::Field::AttachedDevices:
        return m_ui->leAttachedDevices;
    }
    return nullptr;
}

DeviceIdentity DlgDeviceIdentity::identity() const
{
    DeviceIdentity identity;
    for (DeviceIdentity::Field field : DeviceIdentity::Fields())
        identity.setValue(field, edit(field)->text());
    return identity;
}

void DlgDeviceIdentity::check()
{
    QStringList problems;
    for (DeviceIdentity::Field field : DeviceIdentity::Fields()) {
        const QString problem = DeviceIdentity::Check(field, edit(field)->text());
        if (!problem.isEmpty())
            problems << problem;
    }
    m_ui->stProblem->setText(problems.join(QLatin1Char('\n')));
    m_ui->stProblem->setVisible(!problems.isEmpty());
    m_ui->bbButtons->button(QDialogButtonBox::Save)->setEnabled(problems.isEmpty());
}
