#include "pages/WdgControl.h"

#include "ui_WdgControl.h"

#include "async/Token.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "modbus/RegisterBits.h"
#include "records/CoreManager.h"
#include "records/MirroxEnums.h"

#include <QListView>
#include <QPointer>

WdgControl::WdgControl(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                       TimeManager *timeManager, CoreManager *coreManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgControl>())
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
{
    m_ui->setupUi(this);
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgControl::onAccessLevelChanged);
    onAccessLevelChanged();
    m_ui->cbWorkingMode->setView(new QListView(m_ui->cbWorkingMode));
    for (uint mode = 0; mode <= 7; ++mode)
        m_ui->cbWorkingMode->addItem(MirroxEnums::workingModeName(mode));
    connect(m_ui->btWorkingMode, &QPushButton::clicked, this, [this] {
        command(Keys::WorkingMode, m_ui->cbWorkingMode->currentIndex(),
                tr("Set the working mode of %1 to \"%2\"?").arg(m_deviceModel->currentDeviceText(),
                                                                  m_ui->cbWorkingMode->currentText()),
                false);
    });
    connect(m_ui->btInvertorTurn, &QPushButton::clicked, this, [this] {
        const QString device = m_deviceModel->currentDeviceText();
        if (m_invertorOn)
            command(Keys::InvertorTurnOff, 0,
                    tr("Turn off the inverter of %1? Its load loses the inverter's supply.").arg(device), false);
        else
            command(Keys::InvertorTurnOn, 0, tr("Turn on the inverter of %1?").arg(device), false);
    });
    connect(m_ui->btStartTest, &QPushButton::clicked, this, [this] {
        const QString device = m_deviceModel->currentDeviceText();
        if (m_batteryTestRunning) {
            command(Keys::StartAccTest, 0, tr("Stop the battery test of %1?").arg(device), true);
        } else {
            const int seconds = m_ui->numTestDuration->value();
            command(Keys::StartAccTest, seconds,
                    tr("Start a %1-second battery test on %2?").arg(seconds).arg(device), true);
        }
    });
    registerAll();
    m_ui->stCurrentDevice->setText(m_deviceModel->currentDeviceHeader());
    WidgetBase::onDisconnect();
    m_ui->picInvertorState->setPixmap(QPixmap(QStringLiteral(":/res/bigRed.png")));
    m_ui->picInvertorState->setProperty("picture", QStringLiteral(":/res/bigRed.png"));
    m_ui->btInvertorTurn->setText(tr("Turn on/off invertor"));
    updateEnabling();
}

WdgControl::~WdgControl() = default;

void WdgControl::registerAll()
{
    connect(m_deviceModel, &DeviceModel::noCurrentAddress, this, &WdgControl::showNoConnection);
    connect(m_deviceModel, &DeviceModel::currentAddressChanged, this, &WdgControl::onCurrentDeviceChanged);
    connect(m_deviceModel, &DeviceModel::dataChanged, this,
            [this] { m_ui->stCurrentDevice->setText(m_deviceModel->currentDeviceHeader()); });
    const RegisterType current = RegisterType::CurrentDevice;
    m_slotManager->registerSetterSlot(
        Keys::Ping, current,
        [this](int, const QVariant &) {
            m_noConnection = false;
            updateEnabling();
        },
        [this](int) { showNoConnection(); });
    m_slotManager->registerSetterSlot(Keys::WorkingMode, current, [this](int, const QVariant &value) {
        m_ui->fdCurrentWorkingMode->setText(MirroxEnums::workingModeName(value.toUInt()));
    });
    m_slotManager->registerSetterSlot(Keys::ControllerState, current, [this](int, const QVariant &value) {
        m_batteryTestRunning = value.toUInt() == ControllerStates::AccTest;
        m_ui->btStartTest->setText(m_batteryTestRunning ? tr("Stop battery test") : tr("Start battery test"));
        updateEnabling();
    });
    m_slotManager->registerSetterSlot(Keys::UpsState, current, [this](int, const QVariant &value) {
        m_invertorOn = value.toULongLong() & BitMask(UpsStatusBits::UpsSupplyPowerInvertor);
        showInvertor();
    });
    m_slotManager->registerSetterSlot(Keys::UpsAlarm, current, [this](int, const QVariant &value) {
        m_invertorFault = value.toULongLong() & BitMask(UpsAlarmBits::InvertorFault);
        showInvertor();
    });
    m_timeManager->registerTabOnStart(this, {Keys::InformationGroup, Keys::WorkingMode});
    m_timeManager->registerTabOnTimer(this, {Keys::WorkingMode});
}

void WdgControl::showNoConnection()
{
    m_ui->fdCurrentWorkingMode->setText(tr("No connection"));
    m_noConnection = true;
    updateEnabling();
}

void WdgControl::showInvertor()
{
    QString picture = QStringLiteral(":/res/bigGray.png");
    if (m_invertorOn)
        picture = m_invertorFault ? QStringLiteral(":/res/bigRed.png") : QStringLiteral(":/res/bigGreen.png");
    m_ui->picInvertorState->setPixmap(QPixmap(picture));
    m_ui->picInvertorState->setProperty("picture", picture);
    m_ui->btInvertorTurn->setText(m_invertorOn ? tr("Turn off invertor") : tr("Turn on invertor"));
}

void WdgControl::updateEnabling()
{
    const bool allowed = isConnected() && !m_noConnection && m_controlState != ControlState::Busy;
    m_ui->btWorkingMode->setEnabled(allowed);
    m_ui->btInvertorTurn->setEnabled(allowed);
    m_ui->btStartTest->setEnabled(allowed && !m_testRequested);
}

void WdgControl::onAccessLevelChanged()
{
    const bool servicer = m_coreManager->accessLevel() == AccessLevel::Servicer;
    m_ui->stChangeWorkingMode->setVisible(servicer);
    m_ui->cbWorkingMode->setVisible(servicer);
    m_ui->btWorkingMode->setVisible(servicer);
}

void WdgControl::onCurrentDeviceChanged()
{
    // Until the new device answers, nothing may be sent to it.
    m_noConnection = true;
    m_ui->stCurrentDevice->setText(m_deviceModel->currentDeviceHeader());
    updateEnabling();
}

void WdgControl::command(unsigned long key, const QVariant &value, const QString &question, bool batteryTest)
{
    const int address = m_deviceModel->currentAddress();
    if (address == -1 || m_noConnection)
        return;
    if (!m_confirm(this, tr("Control"), question))
        return;
    // The operator may have selected another device while the question was open.
    if (address != m_deviceModel->currentAddress() || m_noConnection || !isConnected())
        return;
    send(address, key, value, batteryTest);
}

void WdgControl::send(int address, unsigned long key, const QVariant &value, bool batteryTest)
{
    if (batteryTest)
        m_testRequested = true;
    m_controlState = ControlState::Busy;
    updateEnabling();
    const QPointer<WdgControl> self(this);
    const auto ended = [self, batteryTest] {
        if (!self)
            return;
        if (batteryTest)
            self->m_testRequested = false;
        self->m_controlState = ControlState::Idle;
        self->updateEnabling();
    };
    const QString device = m_deviceModel->currentDeviceText();
    Token *token = Token::Simple([ended](Token *) { ended(); },
                                 [self, ended, device, key](Token *, int code, const QString &message) {
                                     ended();
                                     if (self)
                                         emit self->failureReported(code, tr("%1: %2 failed: %3")
                                                                              .arg(device, KeyUtils::keyName(key), message));
                                 });
    CoreContent::SetupToken(token, address, key, Send, value);
    m_hub->executeToken(token);
}

void WdgControl::setControlState(ControlState state)
{
    m_controlState = state;
    updateEnabling();
}

void WdgControl::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    onAccessLevelChanged();
    updateEnabling();
}

void WdgControl::onDisconnect()
{
    WidgetBase::onDisconnect();
    m_ui->btInvertorTurn->setText(tr("Turn on/off invertor"));
    m_ui->picInvertorState->setPixmap(QPixmap(QStringLiteral(":/res/bigRed.png")));
    m_ui->picInvertorState->setProperty("picture", QStringLiteral(":/res/bigRed.png"));
    updateEnabling();
}
