/*
 * Turns readings of the current device into lamp, texts and button states, and turns clicks into
 * orders for the CommandRunner. Status updates enter through showStatus, which stores the
 * inverter, test and connection flags; the click handlers, the texts and updateEnabling all work
 * from those flags. A click passes through command(), which asks the operator and checks the
 * device again before the order is run. The runner's started and finished signals come back to
 * refresh the buttons, so a pending order is looked up in the runner and not stored here.
 */
#include "pages/WdgControl.h"

#include "pages/DeviceHeader.h"

#include "ui_WdgControl.h"

#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "records/MirroxEnums.h"

#include <QListView>

WdgControl::WdgControl(CommandRunner *commands, SlotManager *slotManager, DeviceModel *deviceModel,
                       TimeManager *timeManager, CoreManager *coreManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgControl>())
    , m_commands(commands)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
{
    m_ui->setupUi(this);
    m_ui->picInvertorState->setAccessibleName(tr("Inverter lamp"));
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgControl::onAccessLevelChanged);
    // The signal tells of later changes; this call applies the level already in force when the
    // page is built.
    onAccessLevelChanged();
    m_ui->cbWorkingMode->setView(new QListView(m_ui->cbWorkingMode));
    // Names are added in the order of their mode numbers, so the row index is the mode itself:
    // choosing the fourth row sends the value 3. Sorting the box or leaving a mode out would send
    // wrong modes.
    for (uint mode = 0; mode <= 7; ++mode)
        m_ui->cbWorkingMode->addItem(MirroxEnums::workingModeName(mode));
    connect(m_ui->btWorkingMode, &QPushButton::clicked, this, [this] {
        command(CommandRunner::Command::WorkingMode, m_ui->cbWorkingMode->currentIndex(),
                tr("Set the working mode of %1 to \"%2\"?").arg(m_deviceModel->currentDeviceText(),
                                                                  m_ui->cbWorkingMode->currentText()));
    });
    // One button gives both orders; which one is decided by m_invertorOn at the moment of the
    // click, before the question is asked.
    connect(m_ui->btInvertorTurn, &QPushButton::clicked, this, [this] {
        const QString device = m_deviceModel->currentDeviceText();
        if (m_invertorOn)
            command(CommandRunner::Command::InvertorOff, 0,
                    tr("Turn off the inverter of %1? Its load loses the inverter's supply.").arg(device));
        else
            command(CommandRunner::Command::InvertorOn, 0, tr("Turn on the inverter of %1?").arg(device));
    });
    connect(m_ui->btStartTest, &QPushButton::clicked, this, [this] {
        const QString device = m_deviceModel->currentDeviceText();
        if (m_batteryTestRunning) {
            command(CommandRunner::Command::StopBatteryTest, 0, tr("Stop the battery test of %1?").arg(device));
        } else {
            const int seconds = m_ui->numTestDuration->value();
            command(CommandRunner::Command::StartBatteryTest, seconds,
                    tr("Start a %1-second battery test on %2?").arg(seconds).arg(device));
        }
    });
    // The runner reports for whichever address it serves, so orders for other devices are passed
    // over here. The buttons of the current one change when its order starts and again when it
    // finishes.
    const auto followCommand = [this](int address) {
        if (address == m_deviceModel->currentAddress()) {
            showCommandButtons();
            updateEnabling();
        }
    };
    connect(m_commands, &CommandRunner::started, this, followCommand);
    connect(m_commands, &CommandRunner::finished, this, followCommand);
    registerAll();
    DeviceHeader::Follow(m_ui->stCurrentDevice, m_deviceModel);
    // The page starts in its disconnected look: the base is told first, then lamp and button text
    // are set as onDisconnect sets them.
    WidgetBase::onDisconnect();
    m_ui->picInvertorState->setPixmap(QPixmap(QStringLiteral(":/res/bigRed.png")));
    m_ui->picInvertorState->setProperty("picture", QStringLiteral(":/res/bigRed.png"));
    m_ui->btInvertorTurn->setText(tr("Turn on/off invertor"));
    updateEnabling();
}

// Defined here, where Ui::WdgControl is a complete type, because the unique_ptr must be able to
// delete it.
WdgControl::~WdgControl() = default;

void WdgControl::registerAll()
{
    connect(m_deviceModel, &DeviceModel::noCurrentAddress, this, &WdgControl::showNoConnection);
    connect(m_deviceModel, &DeviceModel::currentAddressChanged, this, &WdgControl::onCurrentDeviceChanged);
    const RegisterType current = RegisterType::CurrentDevice;
    // The mode text comes from its register and not from the status, so it is filled separately
    // from showStatus.
    m_slotManager->registerSetterSlot(Keys::WorkingMode, current, [this](int, const QVariant &value) {
        m_ui->fdCurrentWorkingMode->setText(MirroxEnums::workingModeName(value.toUInt()));
    });
    // Whether the unit answers, tests its battery and runs its inverter is its status's, as everywhere else.
    if (const UnitStatusBoard *statuses = m_deviceModel->statuses())
        connect(statuses, &UnitStatusBoard::statusUpdated, this, &WdgControl::showStatus);
    m_timeManager->registerTabOnStart(this, {Keys::InformationGroup, Keys::WorkingMode});
    m_timeManager->registerTabOnTimer(this, {Keys::WorkingMode});
}

void WdgControl::showStatus(int address, const UnitStatus &status)
{
    if (address != m_deviceModel->currentAddress())
        return;
    // A device that does not answer locks the buttons but leaves the stored inverter and test
    // flags as last read.
    if (status.link != UnitStatus::Link::Answering) {
        showNoConnection();
        return;
    }
    // A status without controller state changes nothing. After a change of device the page
    // therefore stays locked until a status arrives that has it.
    if (!status.controllerState)
        return;
    m_noConnection = false;
    m_batteryTestRunning = status.testing;
    m_ui->stTestOutcome->setText(TestOutcomeText(status));
    m_invertorOn = status.inverterOn;
    // While the alarms are unknown the last known fault is kept, since a missing reading does not
    // mean that the fault is gone.
    if (status.alarmsKnown)
        m_invertorFault = status.hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("InvertorFault"));
    showInvertor();
    showCommandButtons();
    updateEnabling();
}

// Works from the status alone, without page state, so it can be called without a page.
QString WdgControl::TestOutcomeText(const UnitStatus &status)
{
    const QString started = status.testStarted.toString(QStringLiteral("HH:mm:ss"));
    // Whole seconds from start to end, 45 for a test from 10:00:00 to 10:00:45. The cases without
    // an ended test do not use it.
    const qint64 lasted = status.testStarted.secsTo(status.testEnded);
    switch (status.test) {
    case UnitStatus::Test::None:
        return tr("No battery test in this run");
    case UnitStatus::Test::InProgress:
        return tr("Battery test under way since %1").arg(started);
    case UnitStatus::Test::Passed:
        // tr() replaces %n itself and picks the plural form by it; %1 is left for arg() to fill
        // afterwards.
        return tr("Last battery test (%1, %n s) passed: no alarm while it ran", nullptr, int(lasted)).arg(started);
    case UnitStatus::Test::EndedWithAlarm:
        return tr("Last battery test (%1, %n s) failed: %2", nullptr, int(lasted))
            .arg(started, status.testAlarms.join(QStringLiteral(", ")));
    case UnitStatus::Test::Stopped:
        return tr("Last battery test (%1) stopped after %n s", nullptr, int(lasted)).arg(started);
    }
    // Reached only with a value outside the cases above, which gives an empty text.
    return {};
}

void WdgControl::showNoConnection()
{
    m_ui->fdCurrentWorkingMode->setText(tr("No connection"));
    m_noConnection = true;
    updateEnabling();
}

void WdgControl::showInvertor()
{
    // Grey stands unless the inverter is on, so a fault turns the lamp red only together with
    // m_invertorOn.
    QString picture = QStringLiteral(":/res/bigGray.png");
    if (m_invertorOn)
        picture = m_invertorFault ? QStringLiteral(":/res/bigRed.png") : QStringLiteral(":/res/bigGreen.png");
    m_ui->picInvertorState->setPixmap(QPixmap(picture));
    // A pixmap does not know its file, so the resource name is kept beside it as a property and
    // must be changed with it.
    m_ui->picInvertorState->setProperty("picture", picture);
    // Told to a screen reader only when it changes, not at every reading.
    const QString said = !m_invertorOn    ? tr("Grey: inverter off or not read")
                         : m_invertorFault ? tr("Red: inverter fault")
                                           : tr("Green: inverter on");
    if (m_ui->picInvertorState->accessibleDescription() != said)
        m_ui->picInvertorState->setAccessibleDescription(said);
    showCommandButtons();
}

void WdgControl::showCommandButtons()
{
    // A command under way shows on its button until the unit has carried it out, so that it is not given twice.
    const int address = m_deviceModel->currentAddress();
    // Address -1 means that no device is current; the runner is not asked about it.
    const bool pending = address != -1 && m_commands->isPending(address);
    // The default value used when nothing is pending may equal a real command, so each comparison
    // below also tests pending.
    const CommandRunner::Command command = pending ? m_commands->pendingCommand(address) : CommandRunner::Command();
    QString invertor = m_invertorOn ? tr("Turn off invertor") : tr("Turn on invertor");
    QString test = m_batteryTestRunning ? tr("Stop battery test") : tr("Start battery test");
    if (pending && command == CommandRunner::Command::InvertorOn)
        invertor = tr("Turning inverter on...");
    else if (pending && command == CommandRunner::Command::InvertorOff)
        invertor = tr("Turning inverter off...");
    else if (pending && command == CommandRunner::Command::StartBatteryTest)
        test = tr("Starting battery test...");
    else if (pending && command == CommandRunner::Command::StopBatteryTest)
        test = tr("Stopping battery test...");
    // While disconnected the neutral text "Turn on/off invertor" stays, as the inverter's state is
    // not known then.
    if (isConnected())
        m_ui->btInvertorTurn->setText(invertor);
    m_ui->btStartTest->setText(test);
    m_ui->btWorkingMode->setText(pending && command == CommandRunner::Command::WorkingMode ? tr("Setting...")
                                                                                            : tr("Set working mode"));
}

void WdgControl::updateEnabling()
{
    const int address = m_deviceModel->currentAddress();
    // All conditions must hold at once: a connection, an answering device, a control state other
    // than Busy and no order under way for this address. Whoever changes one of them has to call
    // this method again.
    const bool allowed = isConnected() && !m_noConnection && m_controlState != ControlState::Busy
                         && !(address != -1 && m_commands->isPending(address));
    m_ui->btWorkingMode->setEnabled(allowed);
    m_ui->btInvertorTurn->setEnabled(allowed);
    m_ui->btStartTest->setEnabled(allowed);
}

void WdgControl::onAccessLevelChanged()
{
    // The level hides or shows the working mode controls; whether the button is enabled is decided
    // apart from it in updateEnabling.
    const bool servicer = m_coreManager->accessLevel() == AccessLevel::Servicer;
    m_ui->stChangeWorkingMode->setVisible(servicer);
    m_ui->cbWorkingMode->setVisible(servicer);
    m_ui->btWorkingMode->setVisible(servicer);
}

void WdgControl::onCurrentDeviceChanged()
{
    // Until the new device answers, nothing may be sent to it.
    m_noConnection = true;
    // The new device may have an order of its own under way, so the texts are made again as well.
    showCommandButtons();
    updateEnabling();
}

// Common path of the three buttons. It returns silently when an order cannot be given, and the
// question is asked before anything is sent.
void WdgControl::command(CommandRunner::Command command, int value, const QString &question)
{
    // Remembered before the question, so that the answer counts for the device named in it.
    const int address = m_deviceModel->currentAddress();
    if (address == -1 || m_noConnection || m_commands->isPending(address))
        return;
    if (!m_confirm(this, tr("Control"), question))
        return;
    // The operator may have selected another device while the question was open.
    if (address != m_deviceModel->currentAddress() || m_noConnection || !isConnected())
        return;
    m_commands->run(address, command, value);
}

void WdgControl::setControlState(ControlState state)
{
    m_controlState = state;
    updateEnabling();
}

void WdgControl::onConnect(QVariantMap *attributes)
{
    // The base goes first because updateEnabling reads isConnected().
    WidgetBase::onConnect(attributes);
    onAccessLevelChanged();
    updateEnabling();
}

void WdgControl::onDisconnect()
{
    WidgetBase::onDisconnect();
    // Set directly, because showCommandButtons leaves this text alone while isConnected() is
    // false.
    m_ui->btInvertorTurn->setText(tr("Turn on/off invertor"));
    m_ui->picInvertorState->setPixmap(QPixmap(QStringLiteral(":/res/bigRed.png")));
    m_ui->picInvertorState->setProperty("picture", QStringLiteral(":/res/bigRed.png"));
    updateEnabling();
}
