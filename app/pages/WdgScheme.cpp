#include "pages/WdgScheme.h"

#include "pages/DeviceHeader.h"

#include "ui_WdgScheme.h"

#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/AlarmListModel.h"

namespace {
const QString GrayPicture = QStringLiteral(":/res/bigGray.png");
const QString GreenPicture = QStringLiteral(":/res/bigGreen.png");
const QString RedPicture = QStringLiteral(":/res/bigRed.png");
} // namespace

WdgScheme::WdgScheme(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgScheme>())
    , m_deviceModel(deviceModel)
    , m_alarmModel(new AlarmListModel(this))
{
    m_ui->setupUi(this);
    DeviceHeader::Follow(m_ui->stCurrentDevice, m_deviceModel);
    m_ui->wdgSchemePaint->setFixedSize(640, 280);
    registerAll();
    m_ui->listAlarms->setModel(m_alarmModel);
    nameValueFields();
    m_ui->picAlarms->setAccessibleName(tr("Alarm lamp"));
    m_ui->listAlarms->setAccessibleName(tr("Active alarms"));
    onDisconnect();
}

WdgScheme::~WdgScheme() = default;

WdgSchemePaint *WdgScheme::diagram() const
{
    return m_ui->wdgSchemePaint;
}

void WdgScheme::registerAll()
{
    const RegisterType current = RegisterType::CurrentDevice;

    const QVector<QPair<unsigned long, QLineEdit *>> decimals = {
        {Keys::InVoltageA, m_ui->edInVoltageA},   {Keys::InVoltageB, m_ui->edInVoltageB},
        {Keys::InVoltageC, m_ui->edInVoltageC},   {Keys::OutVoltageA, m_ui->edOutVoltageA},
        {Keys::OutVoltageB, m_ui->edOutVoltageB}, {Keys::OutVoltageC, m_ui->edOutVoltageC},
        {Keys::OutFrequency, m_ui->edOutFrequency},
    };
    for (const auto &entry : decimals)
        showNumber(entry.first, entry.second, true);
    const QVector<QPair<unsigned long, QLineEdit *>> integers = {
        {Keys::OutLoadA, m_ui->edOutLoadA},       {Keys::OutLoadB, m_ui->edOutLoadB},
        {Keys::OutLoadC, m_ui->edOutLoadC},       {Keys::ChargeLevel, m_ui->edChargeLevel},
        {Keys::BackupTime, m_ui->edBackupTime},
    };
    for (const auto &entry : integers)
        showNumber(entry.first, entry.second, false);

    const auto clearBatteryEdits = [this](int) {
        m_ui->edDcInputVoltage->clear();
        m_ui->edAccVoltage->clear();
    };
    m_slotManager->registerSetterSlot(
        Keys::PositiveVoltage, current,
        [this](int, const QVariant &value) {
            m_positiveVoltage = value.toDouble();
            showVoltages();
        },
        clearBatteryEdits);
    m_slotManager->registerSetterSlot(
        Keys::NegativeVoltage, current,
        [this](int, const QVariant &value) {
            m_negativeVoltage = value.toDouble();
            showVoltages();
        },
        clearBatteryEdits);
    m_slotManager->registerSetterSlot(
        Keys::BatteryCount, current,
        [this](int, const QVariant &value) {
            m_batteryCount = value.toInt();
            m_ui->edDcInputVoltage->setText(
                QString::number((m_positiveVoltage + m_negativeVoltage) * m_batteryCount, 'f', 1));
        },
        [this](int) { m_ui->edDcInputVoltage->clear(); });

    // What the unit is doing is its status's, as every other view shows it; the values above are only shown.
    if (const UnitStatusBoard *statuses = m_deviceModel->statuses())
        connect(statuses, &UnitStatusBoard::statusUpdated, this, &WdgScheme::showStatus);

    m_timeManager->registerTabOnStart(this, {Keys::CoreGroup, Keys::InformationGroup, Keys::BatteryCount});
    connect(m_deviceModel, &DeviceModel::noCurrentAddress, this, &WdgScheme::clearPage);
    // Until the newly selected unit answers, nothing of the one before may stand for it.
    connect(m_deviceModel, &DeviceModel::currentAddressChanged, this, &WdgScheme::clearPage);
}

void WdgScheme::showNumber(unsigned long key, QLineEdit *edit, bool decimal)
{
    m_slotManager->registerSetterSlot(
        key, RegisterType::CurrentDevice,
        [edit, decimal](int, const QVariant &value) {
            edit->setText(decimal ? QString::number(value.toDouble(), 'f', 1) : QString::number(value.toInt()));
        },
        [edit](int) { edit->clear(); });
}

void WdgScheme::nameValueFields()
{
    // The units are the register map's. The battery voltage is one block's (the sum of its two string voltages);
    // the DC input is that times the blocks in the string.
    const auto unit = [](unsigned long key) { return KeyUtils::unitOf(key); };
    const QVector<std::tuple<QLineEdit *, QString, QString>> fields = {
        {m_ui->edAccVoltage, tr("Battery voltage per block"), unit(Keys::PositiveVoltage)},
        {m_ui->edDcInputVoltage, tr("DC input voltage"), unit(Keys::PositiveVoltage)},
        {m_ui->edInVoltageA, tr("Input voltage, phase A"), unit(Keys::InVoltageA)},
        {m_ui->edInVoltageB, tr("Input voltage, phase B"), unit(Keys::InVoltageB)},
        {m_ui->edInVoltageC, tr("Input voltage, phase C"), unit(Keys::InVoltageC)},
        {m_ui->edOutVoltageA, tr("Output voltage, phase A"), unit(Keys::OutVoltageA)},
        {m_ui->edOutVoltageB, tr("Output voltage, phase B"), unit(Keys::OutVoltageB)},
        {m_ui->edOutVoltageC, tr("Output voltage, phase C"), unit(Keys::OutVoltageC)},
        {m_ui->edOutLoadA, tr("Load, phase A"), unit(Keys::OutLoadA)},
        {m_ui->edOutLoadB, tr("Load, phase B"), unit(Keys::OutLoadB)},
        {m_ui->edOutLoadC, tr("Load, phase C"), unit(Keys::OutLoadC)},
        {m_ui->edChargeLevel, tr("Charge level"), unit(Keys::ChargeLevel)},
        {m_ui->edBackupTime, tr("Back-up time"), unit(Keys::BackupTime)},
        {m_ui->edOutFrequency, tr("Output frequency"), unit(Keys::OutFrequency)},
    };
    for (const auto &[edit, name, unit] : fields) {
        edit->setAccessibleName(name);
        const auto describe = [edit, unit = unit](const QString &text) {
            edit->setAccessibleDescription(text.isEmpty() ? tr("not read") : tr("%1 %2").arg(text, unit));
        };
        describe(edit->text());
        connect(edit, &QLineEdit::textChanged, this, describe);
    }
}

void WdgScheme::showVoltages()
{
    const double sum = m_positiveVoltage + m_negativeVoltage;
    m_ui->edDcInputVoltage->setText(QString::number(sum * m_batteryCount, 'f', 1));
    m_ui->edAccVoltage->setText(QString::number(sum, 'f', 1));
}

void WdgScheme::updateAlarmHeader()
{
    const bool any = m_alarmModel->rowCount() > 0;
    m_ui->picAlarms->setPixmap(QPixmap(any ? RedPicture : GreenPicture));
    m_ui->picAlarms->setProperty("picture", any ? RedPicture : GreenPicture);
    m_ui->stAlarms->setText(any ? tr("Alarms") : tr("No alarms"));
    m_ui->picAlarms->setAccessibleDescription(any ? tr("Red: alarms present") : tr("Green: no alarms"));
    QStringList names;
    for (int row = 0; row < m_alarmModel->rowCount(); ++row)
        names << m_alarmModel->index(row, 0).data().toString();
    m_ui->listAlarms->setAccessibleDescription(
        any ? tr("%n alarm(s): %1", nullptr, names.size()).arg(names.join(QStringLiteral("; "))) : tr("No alarms"));
}

void WdgScheme::resetAlarms()
{
    showAlarmsUnknown();
    m_ui->stAlarms->setText(tr("Alarms"));
}

void WdgScheme::showAlarmsUnknown()
{
    m_alarmModel->clear();
    m_ui->picAlarms->setPixmap(QPixmap(GrayPicture));
    m_ui->picAlarms->setProperty("picture", GrayPicture);
    m_ui->picAlarms->setAccessibleDescription(tr("Grey: alarms not read"));
    m_ui->listAlarms->setAccessibleDescription(tr("Alarms not read"));
}

QVector<QLineEdit *> WdgScheme::valueEdits() const
{
    return {m_ui->edInVoltageA,  m_ui->edInVoltageB,  m_ui->edInVoltageC,     m_ui->edOutVoltageA,
            m_ui->edOutVoltageB, m_ui->edOutVoltageC, m_ui->edOutLoadA,       m_ui->edOutLoadB,
            m_ui->edOutLoadC,    m_ui->edAccVoltage,  m_ui->edDcInputVoltage, m_ui->edChargeLevel,
            m_ui->edBackupTime,  m_ui->edOutFrequency};
}

void WdgScheme::clearValues()
{
    for (QLineEdit *edit : valueEdits())
        edit->clear();
}

void WdgScheme::clearPage()
{
    m_ui->wdgSchemePaint->setOnline(false);
    clearValues();
    resetAlarms();
}

void WdgScheme::showStatus(int address, const UnitStatus &status)
{
    if (address != m_deviceModel->currentAddress())
        return;
    // Silent or not connected: nothing shown stands for the unit now. A reading without its state darkens
    // only the picture; each value clears itself when its own read fails.
    if (status.link != UnitStatus::Link::Answering) {
        clearPage();
        return;
    }
    m_ui->wdgSchemePaint->setStatus(status);
    if (!status.alarmsKnown) {
        resetAlarms();
        return;
    }
    m_alarmModel->setUpsAlarms(status.alarmWord(UnitAlarm::Source::Ups));
    m_alarmModel->setMonitorAlarms(quint16(status.alarmWord(UnitAlarm::Source::Monitor)));
    updateAlarmHeader();
}

void WdgScheme::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    m_ui->wdgSchemePaint->setConnected(true);
}

void WdgScheme::onDisconnect()
{
    WidgetBase::onDisconnect();
    m_ui->wdgSchemePaint->setConnected(false);
    // The title keeps its last text beside the grey picture.
    showAlarmsUnknown();
    m_positiveVoltage = 0;
    m_negativeVoltage = 0;
    clearValues();
}
