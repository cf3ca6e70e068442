/*
 * Shows the settings of the current device in form fields, follows edits to them, and writes,
 * reads again or restores them. WidgetBinding ties each field to a parameter key, and DeviceModel
 * reports which parameters hold edits. upload() and readInto() turn parameters into tokens of a
 * TokenPool that ConnectionHub executes, and the pool's callback ends the busy state. Three things
 * decide whether the page may exchange data: the connection, m_noAnswer and the busy count. The
 * access level decides which groups are visible, and edits are settled through mayLeave() before a
 * lower level or a fresh read can take them away.
 */
#include "pages/WdgSettings.h"

#include "pages/DeviceHeader.h"
#include "pages/DlgChangePassword.h"

#include "ui_WdgSettings.h"

#include "pages/WdgBusTiming.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "nut/NutServer.h"
#include "params/GetterSlot.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "widgets/WidgetBinding.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "util/AccessUtils.h"

#include <QHash>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QListView>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QSet>

#include <memory>

WdgSettings::WdgSettings(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                         TimeManager *timeManager, CoreManager *coreManager, QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgSettings>())
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
    , m_loadMovie(new QMovie(QStringLiteral(":/res/loader.gif"), QByteArray(), this))
{
    m_ui->setupUi(this);
    // A field is named after its label, for a screen reader as for the eye.
    for (const Field &field : fields())
        field.label->setBuddy(field.widget);
    connect(coreManager, &CoreManager::accessLevelChanged, this, &WdgSettings::onAccessLevelChanged);
    // Covers the combos made by setupUi() only; those in a box inserted later by setBusTimingBox()
    // keep their own view. Each view is a child of its combo and goes with it.
    for (QComboBox *combo : findChildren<QComboBox *>())
        combo->setView(new QListView(combo));
    fillCombos();
    m_ui->stLoadIndicator->setText(QString());
    m_ui->stLoadIndicator->setMovie(m_loadMovie);
    m_ui->stLoadIndicator->hide();

    // The access box.
    for (unsigned char level = 0; level <= 2; ++level)
        m_ui->cbDesiredLevel->addItem(AccessUtils::ToString(level));
    // Entry 0 takes no password, so the whole password row disappears while it is chosen.
    // onAccessLevelChanged() relies on this when it puts the combo back to 0.
    const auto passwordRow = [this](int index) {
        m_ui->stPassword->setVisible(index != 0);
        m_ui->edPassword->setVisible(index != 0);
        m_ui->btShowPassword->setVisible(index != 0);
    };
    connect(m_ui->cbDesiredLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this, passwordRow);
    // The combo already moved to its first entry while it was being filled, before anything was
    // connected, so the starting state has to be applied by hand.
    passwordRow(m_ui->cbDesiredLevel->currentIndex());
    connect(m_ui->btShowPassword, &QPushButton::pressed, this, [this] { m_ui->edPassword->setEchoMode(QLineEdit::Normal); });
    connect(m_ui->btShowPassword, &QPushButton::released, this,
            [this] { m_ui->edPassword->setEchoMode(QLineEdit::Password); });
    // Return in the password field runs the same handler as the button, including the question
    // about edits.
    connect(m_ui->edPassword, &QLineEdit::returnPressed, this, [this] { emit m_ui->btAccess->clicked(); });
    connect(m_ui->chbKeepMonitoring, &QCheckBox::toggled, this, &WdgSettings::keepMonitoringToggled);
    connect(m_ui->btAccess, &QPushButton::clicked, this, [this] {
        // The combo was filled with levels 0, 1, 2 in that order, so its index is the level
        // itself. Going from 2 to 1 asks about edits first; going from 1 to 2 does not. Reordering
        // the entries would request the wrong level.
        const auto level = AccessLevel(m_ui->cbDesiredLevel->currentIndex());
        // A lower level may hide the fields edited: settle them first.
        if (int(level) < int(m_coreManager->accessLevel()) && !mayLeave())
            return;
        m_coreManager->changeAccessLevel(level, m_ui->edPassword->text());
    });
    connect(m_ui->btUseModuleSettings, &QPushButton::clicked, this, &WdgSettings::toggleModuleSettings);
    connect(m_ui->btChangePassword, &QPushButton::clicked, this, [this] {
        DlgChangePassword dialog(m_coreManager, this);
        dialog.exec();
    });
    connect(coreManager, &CoreManager::idleTimeReached, this, &WdgSettings::discardForIdle);

    // A virtual call inside a constructor reaches this class's own version, not one of a subclass.
    // It follows fillCombos(), so the combos have their entries before they are bound.
    registerAll();
    onCurrentDeviceChanged();
    updateVisibility();
    updateEnabling();
}

// Defined here because the header only forward-declares Ui::WdgSettings, and unique_ptr needs the
// complete type to delete it.
WdgSettings::~WdgSettings() = default;

// Fills two kinds of combo. Most entries carry the device's value as user data, so "230 V" stands
// for 230. The last two combos carry none, and there the index is the code. bindSettings() passes
// true for the first kind and false for the second, and settingValueText() tells them apart by the
// data of entry 0, so the three must agree.
void WdgSettings::fillCombos()
{
    const auto fill = [](QComboBox *combo, const QVector<QPair<QString, int>> &items) {
        for (const auto &item : items)
            combo->addItem(item.first, item.second);
    };
    fill(m_ui->cbSystemVoltage, {{tr("220 V"), 220}, {tr("230 V"), 230}, {tr("240 V"), 240}});
    fill(m_ui->cbExpectedOutputFrequency, {{tr("50 Hz"), 50}, {tr("60 Hz"), 60}});
    // Gives 26, 28 and so on up to 40, even counts only.
    for (int count = 26; count <= 40; count += 2)
        m_ui->cbBatteryCount->addItem(QString::number(count), count);
    fill(m_ui->cbOneBatteryVoltage, {{tr("2 V"), 2}, {tr("4 V"), 4}, {tr("6 V"), 6}, {tr("12 V"), 12}});
    for (int percent : {1, 2, 4, 5, 10})
        m_ui->cbBypassFrequencyRange->addItem(QStringLiteral("%1 %").arg(percent), percent);
    for (int percent : {10, 15, 20})
        m_ui->cbBypassVoltageHighLimit->addItem(QStringLiteral("%1 %").arg(percent), percent);
    for (int percent : {-45, -30, -20})
        m_ui->cbBypassVoltageLowLimit->addItem(QStringLiteral("%1 %").arg(percent), percent);
    for (const QString &text : {tr("Module"), tr("Monitor")}) {
        m_ui->cbDataOfBatteryBy->addItem(text);
        // The text goes under the tooltip role, not the user role, so the combo still counts as
        // one whose index is the code.
        m_ui->cbDataOfBatteryBy->setItemData(m_ui->cbDataOfBatteryBy->count() - 1, text, Qt::ToolTipRole);
    }
    for (const QString &text : {tr("Setting"), tr("Effective")}) {
        m_ui->cbPowerRatingType->addItem(text);
        m_ui->cbPowerRatingType->setItemData(m_ui->cbPowerRatingType->count() - 1, text, Qt::ToolTipRole);
    }
}

// A setting added here also needs an entry in fields(), or a branch in settingName() and
// settingValueText() if it is a checkbox; otherwise messages fall back to the key's name and the
// raw value.
void WdgSettings::bindSettings()
{
    auto *binding = new WidgetBinding(m_slotManager, this);
    const RegisterType current = RegisterType::CurrentDevice;
    binding->connectDefault(Keys::SystemVoltage, current, m_ui->cbSystemVoltage, true);
    binding->connectDefault(Keys::ExpectedOutputFrequency, current, m_ui->cbExpectedOutputFrequency, true);
    binding->connectDefault(Keys::OutputVoltageDrift, current, m_ui->numOutputVoltageDrift);
    binding->connectDefault(Keys::BatteryCount, current, m_ui->cbBatteryCount, true);
    binding->connectDefault(Keys::OneBatteryVoltage, current, m_ui->cbOneBatteryVoltage, true);
    binding->connectDefault(Keys::BatteryGroupCount, current, m_ui->numBatteryGroupCount);
    binding->connectDefault(Keys::BoostChargeVoltage, current, m_ui->numBoostChargeVoltage);
    binding->connectDefault(Keys::CyclicChargeVoltage, current, m_ui->numCyclicChargeVoltage);
    binding->connectDefault(Keys::DeepDischargeVoltage, current, m_ui->numDeepDischargeVoltage);
    binding->connectDefault(Keys::OneBatteryCapacity, current, m_ui->numOneBatteryCapacity);
    binding->connectDefault(Keys::MaxChargeCurrent, current, m_ui->numMaxChargeCurrent);
    binding->connectDefault(Keys::ParallelId, current, m_ui->numParallelId);
    binding->connectDefault(Keys::ParallelUnitCount, current, m_ui->numParallelUnitCount);
    binding->connectDefault(Keys::ParallelReservation, current, m_ui->numParallelReservation);
    binding->connectDefault(Keys::BypassFrequencyRange, current, m_ui->cbBypassFrequencyRange, true);
    binding->connectDefault(Keys::BypassVoltageHighLimit, current, m_ui->cbBypassVoltageHighLimit, true);
    binding->connectDefault(Keys::BypassVoltageLowLimit, current, m_ui->cbBypassVoltageLowLimit, true);
    binding->connectDefault(Keys::BoostChargeTimeLeft, current, m_ui->numBoostChargeTimeLeft);
    // The position in the vector is the bit number in the register: 12 for the audio signal, 13
    // for the boost charge. Positions without a checkbox stay null. settingValueText() tests the
    // same two bits, so a change here must be made there too.
    QVector<QCheckBox *> userSettings(14, nullptr);
    userSettings[12] = m_ui->chbAudioSignal;
    userSettings[13] = m_ui->chbBoostCharge;
    binding->connectDefault(Keys::UserSettings, current, userSettings);
    binding->connectDefault(Keys::RemoteControl, current, m_ui->chbRemoteControl);
    binding->connectDefault(Keys::DataOfBatteryBy, current, m_ui->cbDataOfBatteryBy, false);
    binding->connectDefault(Keys::PowerRatingType, current, m_ui->cbPowerRatingType, false);
    binding->connectDefault(Keys::RectifierElapsedTime, current, m_ui->numElapsedTime);
    binding->connectDefault(Keys::RectifierTimeLimit, current, m_ui->numTimeLimit);
}

void WdgSettings::registerAll()
{
    bindSettings();
    // The ping decides whether the device counts as present: an answer clears m_noAnswer, a
    // failure sets it, and both refresh the buttons at once.
    m_slotManager->registerSetterSlot(
        Keys::Ping, RegisterType::CurrentDevice,
        [this](int, const QVariant &) {
            m_noAnswer = false;
            updateEnabling();
        },
        [this](int) {
            m_noAnswer = true;
            updateEnabling();
        });
    connect(m_deviceModel, &DeviceModel::noCurrentAddress, this, [this] {
        m_noAnswer = true;
        updateEnabling();
    });
    connect(m_deviceModel, &DeviceModel::currentAddressChanged, this, &WdgSettings::onCurrentDeviceChanged);
    DeviceHeader::Follow(m_ui->stCurrentDevice, m_deviceModel);
    // Every group the page shows is read when it opens, so that no field shows a value the device does not hold.
    m_timeManager->registerTabOnStart(this, {Keys::Ping, Keys::SystemSettingsGroup, Keys::ModeSettingsGroup});
    // Does nothing unless the module settings are unfolded, because readModuleSettings() checks
    // that itself each time the page starts.
    m_timeManager->registerAdditionOnStart(this, {[this] { readModuleSettings(); }});
    connect(m_ui->btReceive, &QPushButton::clicked, this, &WdgSettings::download);
    // The lambda is needed: clicked() carries a bool, and a direct connection would hand its false
    // to the ask parameter, so the upload would start without the confirmation.
    connect(m_ui->btSend, &QPushButton::clicked, this, [this] { upload(); });
    connect(m_ui->btDiscard, &QPushButton::clicked, this, &WdgSettings::discard);
}

// The one list of groups that upload, download, discard and the search for edits share, so they
// all cover the same settings. The module group takes part only while its fields are shown.
QVector<unsigned long> WdgSettings::exchangeGroups() const
{
    QVector<unsigned long> groups = {Keys::SystemSettingsGroup, Keys::ModeSettingsGroup};
    if (m_moduleSettingsShown)
        groups.append(Keys::SingleGroup);
    return groups;
}

void WdgSettings::onCurrentDeviceChanged()
{
    // Until the new device answers, nothing may be written to it.
    m_noAnswer = true;
    updateEnabling();
}

// Finds fields whose slot is marked as changed although their parameter yielded no edit to write.
// The keys in written are those about to be sent, not those already confirmed. The report does not
// stop the upload; the other edits still go out.
void WdgSettings::reportUnwritten(const QVector<unsigned long> &groups, const QSet<unsigned long> &written)
{
    QStringList unwritten;
    for (unsigned long group : groups) {
        for (int key : KeyUtils::expandKey(group)) {
            const GetterSlot *slot = m_slotManager->getterSlot(key);
            if (slot && slot->isChanged() && !written.contains(key))
                unwritten << settingName(key);
        }
    }
    if (!unwritten.isEmpty()) {
        emit failureReported(-1, tr("Not written: %1 (not read from the device yet; use \"Download from controller\")")
                                     .arg(unwritten.join(QStringLiteral(", "))));
    }
}

void WdgSettings::setControlState(ControlState state)
{
    // Reads of the page overlap (the start keys, the module settings, a download): the page is busy until the
    // last of them has ended, each Busy being ended by exactly one Idle.
    m_busyCount = state == ControlState::Busy ? m_busyCount + 1 : qMax(0, m_busyCount - 1);
    // The requested state gives way to what the count says. With a download and a module read
    // under way the count is 2; the first Idle brings it to 1 and the page is still treated as
    // busy, the second brings it to 0 and frees it. The lower bound of 0 keeps a surplus Idle from
    // swallowing the next Busy.
    state = m_busyCount > 0 ? ControlState::Busy : ControlState::Idle;
    m_controlState = state;
    if (state == ControlState::Busy) {
        m_ui->btDiscard->setEnabled(false);
        // The indicator is displayed from the Master level up, although the movie runs at any
        // level.
        m_ui->stLoadIndicator->setVisible(AccessUtils::IsMasterOrHigher(m_coreManager->accessLevel()));
        m_loadMovie->start();
    } else {
        m_ui->btDiscard->setEnabled(true);
        m_loadMovie->stop();
        m_ui->stLoadIndicator->hide();
    }
    updateEnabling();
}

void WdgSettings::setKeepMonitoring(bool keep)
{
    // Without the blocker the change would come back through keepMonitoringToggled as if the
    // operator had made it.
    const QSignalBlocker blocker(m_ui->chbKeepMonitoring);
    m_ui->chbKeepMonitoring->setChecked(keep);
}

void WdgSettings::updateEnabling()
{
    // Has to be evaluated again whenever one of the three conditions changes, so connection, ping,
    // device and busy handlers all end here. The Discard button is left out because discarding
    // sends nothing and needs no device, only an idle page.
    const bool enabled = isConnected() && !m_noAnswer && m_controlState != ControlState::Busy;
    m_ui->btSend->setEnabled(enabled);
    m_ui->btReceive->setEnabled(enabled);
}

void WdgSettings::setNutServer(const NutServer *server)
{
    m_nutServer = server;
    connect(server, &NutServer::listeningChanged, this, &WdgSettings::showNutServer);
    connect(server, &NutServer::clientCountChanged, this, &WdgSettings::showNutServer);
    // The server may have started listening before the signals were connected, so the present
    // state is shown once directly.
    showNutServer();
}

void WdgSettings::showNutServer()
{
    if (!m_nutServer || !m_nutServer->isListening()) {
        m_ui->stNutServer->setText(tr("Network UPS Tools server: off"));
        return;
    }
    // tr() puts the client count in place of %n and picks the plural form; the addresses then fill
    // %1.
    m_ui->stNutServer->setText(tr("Network UPS Tools server: listening on %1, %n client(s)", nullptr,
                                  m_nutServer->clientCount())
                                   .arg(m_nutServer->listenAddresses().join(QStringLiteral(", "))));
}

void WdgSettings::setBusTimingBox(WdgBusTiming *box)
{
    // Inserting the box into the layout makes the page its parent. The pointer is stored before
    // updateVisibility(), which skips the box while the pointer is null.
    m_busTimingBox = box;
    // Under the advanced settings, which only the Servicer sees: the tallest column stays the right one.
    m_ui->vlCenter->insertWidget(m_ui->vlCenter->indexOf(m_ui->stCenterSpacer), box);
    updateVisibility();
}

// Applies the access level and the module switch to the widgets. It must run after either changes
// and may be repeated at will, since it derives everything from the present state.
void WdgSettings::updateVisibility()
{
    const AccessLevel level = m_coreManager->accessLevel();
    const bool raised = AccessUtils::IsMasterOrHigher(level);
    const bool servicer = AccessUtils::IsServicer(level);
    for (QWidget *widget : {static_cast<QWidget *>(m_ui->gbGeneralSettings), static_cast<QWidget *>(m_ui->gbAccSettings),
                            static_cast<QWidget *>(m_ui->stCenterSpacer), static_cast<QWidget *>(m_ui->btSend),
                            static_cast<QWidget *>(m_ui->btReceive), static_cast<QWidget *>(m_ui->btDiscard)})
        widget->setVisible(raised);
    m_ui->gbAdvancedSettings->setVisible(servicer);
    m_ui->gbModuleOnlySettings->setVisible(servicer);
    for (QWidget *widget : {static_cast<QWidget *>(m_ui->chbRemoteControl), static_cast<QWidget *>(m_ui->stDataOfBatteryBy),
                            static_cast<QWidget *>(m_ui->cbDataOfBatteryBy), static_cast<QWidget *>(m_ui->stPowerRatingType),
                            static_cast<QWidget *>(m_ui->cbPowerRatingType), static_cast<QWidget *>(m_ui->stElapsedTime),
                            static_cast<QWidget *>(m_ui->numElapsedTime), static_cast<QWidget *>(m_ui->stTimeLimit),
                            static_cast<QWidget *>(m_ui->numTimeLimit)})
        widget->setVisible(m_moduleSettingsShown);
    m_ui->gbAccess->setVisible(true);
    m_ui->btChangePassword->setVisible(raised);
    m_ui->stNutServer->setVisible(raised);
    // isHidden() asks whether the box itself was hidden, whatever the page around it does.
    // isVisible() would also be false on a page not on screen, and the timing would be reloaded
    // over typed values. This way it is reloaded only when the box goes from hidden to shown.
    if (m_busTimingBox) {
        // What another operator chose is shown afresh, not what was typed and left.
        if (raised && m_busTimingBox->isHidden())
            m_busTimingBox->showTiming();
        m_busTimingBox->setVisible(raised);
    }
}

// The caller must have set the page Busy beforehand, because the pool's callback gives the
// matching Idle. Without that, the Idle would end the Busy of some other exchange.
void WdgSettings::readInto(const QVector<unsigned long> &groups)
{
    // The pool may finish after the page is gone; the guarded pointer is then null and the
    // callback does nothing.
    const QPointer<WdgSettings> self(this);
    TokenPool *pool = TokenPool::Create([self](TokenPool *) {
        if (self)
            self->setControlState(ControlState::Idle);
    });
    for (MappedParameter *parameter : m_deviceModel->currentParameters(groups))
        parameter->receiveToken(pool);
    // Comes after the last token has been added and before the hub gets the pool; upload() keeps
    // the same order.
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}

// The default for m_editsQuestion, which setEditsQuestion() can replace. Whatever ends the box
// other than Upload or Discard counts as Stay, so closing it never loses edits.
WdgSettings::EditsChoice WdgSettings::AskAboutEdits(QWidget *parent, const QString &text, bool canUpload)
{
    QMessageBox box(QMessageBox::Question, tr("Settings not uploaded"), text, QMessageBox::NoButton, parent);
    QPushButton *upload = canUpload ? box.addButton(tr("Upload"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton *stay = box.addButton(tr("Stay"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    box.exec();
    // The pointer is null when uploading was not offered. Without the test, a box closed with no
    // button clicked would compare null with null and start an upload.
    if (upload && box.clickedButton() == upload)
        return EditsChoice::Upload;
    return box.clickedButton() == discard ? EditsChoice::Discard : EditsChoice::Stay;
}

// Returns true at once when nothing is edited. After Upload it also returns true immediately,
// while the writes are still on their way; their outcome arrives later through failureReported or
// noticeReported.
bool WdgSettings::mayLeave()
{
    const QVector<QPair<MappedParameter *, QVariant>> edits = m_deviceModel->changedValues(exchangeGroups());
    if (edits.isEmpty())
        return true;
    const QStringList changes = changeTexts(edits);
    const bool canUpload = isConnected() && !m_noAnswer && m_controlState != ControlState::Busy;
    const QString text = tr("These settings of %1 are edited but not uploaded:\n\n%2")
                             .arg(m_deviceModel->currentDeviceText(), changes.join(QLatin1Char('\n')));
    switch (m_editsQuestion(this, text, canUpload)) {
    case EditsChoice::Upload:
        // The question has just listed the changes, so upload() need not have them confirmed a
        // second time.
        upload(false);
        return true;
    case EditsChoice::Discard:
        discard();
        return true;
    case EditsChoice::Stay:
        break;
    }
    return false;
}

// Works on a snapshot: the edits, address and device text are taken before the confirmation opens,
// so exactly the listed values are written, and the log names the device they were meant for even
// if another becomes current before the last write ends.
void WdgSettings::upload(bool ask)
{
    const QVector<unsigned long> groups = exchangeGroups();
    const int address = m_deviceModel->currentAddress();
    const QString device = m_deviceModel->currentDeviceText();
    // A parameter takes its new value only when the device confirms the write; a refused one keeps the edit.
    const QVector<QPair<MappedParameter *, QVariant>> edits = m_deviceModel->changedValues(groups);
    QSet<unsigned long> written;
    for (const auto &edit : edits)
        written.insert(edit.first->key());
    const QStringList changes = changeTexts(edits);
    reportUnwritten(groups, written);
    // With no edits there is nothing to confirm. The empty pool is still run, and its callback
    // returns right after ending the busy state, without a log entry or notice.
    if (!edits.isEmpty() && ask) {
        if (!m_confirm(this, tr("Upload into controller"),
                       tr("Write these settings to %1?\n\n%2").arg(device, changes.join(QLatin1Char('\n')))))
            return;
        // The operator may have chosen another device, or this one stopped answering, while the question was open.
        if (address != m_deviceModel->currentAddress() || m_noAnswer || !isConnected())
            return;
    }

    setControlState(ControlState::Busy);
    const QPointer<WdgSettings> self(this);
    // Whether the unit took every setting: the upload is logged and told once, when the last write ended.
    auto refused = std::make_shared<int>(0);
    const int count = edits.size();
    // One log entry covers the whole upload. If one of three writes fails, refused is 1 and the
    // entry reads CommandRefused, although the other two may have been taken; the success notice
    // is then left out.
    TokenPool *pool = TokenPool::Create([self, refused, count, address, device](TokenPool *) {
        if (!self)
            return;
        self->setControlState(ControlState::Idle);
        if (count == 0)
            return;
        self->m_coreManager->logCommand(address, LogEvents::SettingsUploaded,
                                        *refused == 0 ? EventStatus::CommandCarriedOut : EventStatus::CommandRefused);
        if (*refused == 0)
            emit self->noticeReported(tr("%n setting(s) written to %1", nullptr, count).arg(device));
    });
    for (const auto &edit : edits) {
        Token *token = edit.first->sendToken(pool, edit.second);
        const QString name = settingName(edit.first->key());
        // The message is queued, so its listeners run from the event loop and not in the middle of
        // the token's own processing. Name and device are captured as text, since the current
        // device may have changed by then.
        connect(token, &Token::errorOccurred, this, [this, device, name](int code, const QString &message) {
            emit failureReported(code, tr("%1, %2 not written: %3").arg(device, name, message));
        }, Qt::QueuedConnection);
        // Kept apart from the queued report so that the failure can be counted without waiting for
        // the event loop; the pool's callback reads this count.
        connect(token, &Token::errorOccurred, this, [refused] { ++*refused; });
    }
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
}

// Used for label buddies, setting names and value texts. RemoteControl and UserSettings are absent
// because their checkboxes carry their own text. Looking up an absent key gives a Field with two
// null pointers, which the callers take as the sign to fall back.
QHash<unsigned long, WdgSettings::Field> WdgSettings::fields() const
{
    return {
        {Keys::SystemVoltage, {m_ui->stSystemVoltag, m_ui->cbSystemVoltage}},
        {Keys::ExpectedOutputFrequency, {m_ui->stExpectedOutputFrequency, m_ui->cbExpectedOutputFrequency}},
        {Keys::OutputVoltageDrift, {m_ui->stOutputVoltageDrift, m_ui->numOutputVoltageDrift}},
        {Keys::BatteryCount, {m_ui->stBatteryCount, m_ui->cbBatteryCount}},
        {Keys::OneBatteryVoltage, {m_ui->stOneBatteryVoltage, m_ui->cbOneBatteryVoltage}},
        {Keys::BatteryGroupCount, {m_ui->stBatteryGroupCount, m_ui->numBatteryGroupCount}},
        {Keys::BoostChargeVoltage, {m_ui->stBoostChargeVoltage, m_ui->numBoostChargeVoltage}},
        {Keys::CyclicChargeVoltage, {m_ui->stCyclicChargeVoltage, m_ui->numCyclicChargeVoltage}},
        {Keys::DeepDischargeVoltage, {m_ui->stDeepDischargeVoltage, m_ui->numDeepDischargeVoltage}},
        {Keys::OneBatteryCapacity, {m_ui->stOneBatteryCapacity, m_ui->numOneBatteryCapacity}},
        {Keys::MaxChargeCurrent, {m_ui->stMaxChargeCurrent, m_ui->numMaxChargeCurrent}},
        {Keys::ParallelId, {m_ui->stParallelId, m_ui->numParallelId}},
        {Keys::ParallelUnitCount, {m_ui->stParallelUnitCount, m_ui->numParallelUnitCount}},
        {Keys::ParallelReservation, {m_ui->stParallelReservation, m_ui->numParallelReservation}},
        {Keys::BypassFrequencyRange, {m_ui->stBypassFrequencyRange, m_ui->cbBypassFrequencyRange}},
        {Keys::BypassVoltageHighLimit, {m_ui->stBypassVoltageHighLimit, m_ui->cbBypassVoltageHighLimit}},
        {Keys::BypassVoltageLowLimit, {m_ui->stBypassVoltageLowLimit, m_ui->cbBypassVoltageLowLimit}},
        {Keys::BoostChargeTimeLeft, {m_ui->stBoostChargeTimeLeft, m_ui->numBoostChargeTimeLeft}},
        {Keys::DataOfBatteryBy, {m_ui->stDataOfBatteryBy, m_ui->cbDataOfBatteryBy}},
        {Keys::PowerRatingType, {m_ui->stPowerRatingType, m_ui->cbPowerRatingType}},
        {Keys::RectifierElapsedTime, {m_ui->stElapsedTime, m_ui->numElapsedTime}},
        {Keys::RectifierTimeLimit, {m_ui->stTimeLimit, m_ui->numTimeLimit}},
    };
}

QString WdgSettings::settingName(unsigned long key) const
{
    if (const QLabel *label = fields().value(key).label)
        return label->text();
    if (key == Keys::RemoteControl)
        return m_ui->chbRemoteControl->text();
    // One register holds both checkboxes, so the setting is named after the two together.
    if (key == Keys::UserSettings)
        return tr("%1, %2").arg(m_ui->chbAudioSignal->text(), m_ui->chbBoostCharge->text());
    return KeyUtils::keyName(key);
}

QStringList WdgSettings::changeTexts(const QVector<QPair<MappedParameter *, QVariant>> &edits) const
{
    QStringList changes;
    for (const auto &edit : edits) {
        const unsigned long key = edit.first->key();
        // The parameter still holds the old value, and the edit brings the new one, giving for
        // instance "220 V" before the arrow and "230 V" after it. All three texts go into one
        // arg() call, so a percent sequence inside one of them is not taken for a placeholder.
        changes << tr("%1: %2 \u2192 %3")
                       .arg(settingName(key), settingValueText(key, edit.first->value()), settingValueText(key, edit.second));
    }
    return changes;
}

QString WdgSettings::settingValueText(unsigned long key, const QVariant &value) const
{
    const auto onOff = [](bool on) { return on ? tr("on") : tr("off"); };
    if (key == Keys::RemoteControl)
        return onOff(value.toBool());
    if (key == Keys::UserSettings) {
        // A value of 4096 has only bit 12 set and reads as audio signal on, boost charge off;
        // 12288 has both on. Both states are listed even if just one of them was edited.
        const uint bits = value.toUInt();
        return tr("%1 %2, %3 %4")
            .arg(m_ui->chbAudioSignal->text(), onOff(bits & (1u << 12)), m_ui->chbBoostCharge->text(),
                 onOff(bits & (1u << 13)));
    }
    const QWidget *widget = fields().value(key).widget;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        // The combo's own words for the code, with the code where the words do not carry it.
        const bool byData = combo->count() > 0 && combo->itemData(0, Qt::UserRole).isValid();
        // By data, 230 is found at index 1 of the system voltage combo and gives "230 V", while
        // 225 gives -1 and is reported as an unknown code. By index, a power rating type of 1
        // gives "Effective (1)". Entries marked with ExtraItemRole also count as unknown.
        const int index = byData ? combo->findData(QVariant(value.toInt()), Qt::UserRole) : value.toInt();
        if (index < 0 || index >= combo->count() || combo->itemData(index, WidgetBinding::ExtraItemRole).toBool())
            return tr("%1 (unknown code)").arg(value.toInt());
        const QString text = combo->itemText(index);
        return byData ? text : tr("%1 (%2)").arg(text).arg(value.toInt());
    }
    // The two spin box classes are siblings in Qt, so each needs its own cast. With no widget for
    // the key, every cast yields null and the plain text of the value is returned.
    if (const auto *spin = qobject_cast<const QSpinBox *>(widget))
        return spin->prefix() + QString::number(value.toInt()) + spin->suffix();
    if (const auto *spin = qobject_cast<const QDoubleSpinBox *>(widget))
        return spin->prefix() + QLocale().toString(value.toDouble(), 'f', spin->decimals()) + spin->suffix();
    return value.toString();
}

void WdgSettings::download()
{
    // What the unit holds would write over edits not uploaded: asked as leaving the page asks.
    if (!mayLeave())
        return;
    // Ended by the callback in readInto(). If the operator chose Upload just before, that upload
    // holds a Busy of its own, and the page stays busy until both have ended.
    setControlState(ControlState::Busy);
    readInto(exchangeGroups());
}

void WdgSettings::discardForIdle()
{
    // Nobody is there to be asked: the edits go, and the status line lists them so that they can be made again.
    const QVector<QPair<MappedParameter *, QVariant>> edits = m_deviceModel->changedValues(exchangeGroups());
    if (edits.isEmpty())
        return;
    // The texts must be built before discard(), which puts the fields back to the old values and
    // leaves no edits to list.
    const QStringList changes = changeTexts(edits);
    discard();
    emit failureReported(-1, tr("Settings of %1 not uploaded and discarded at the end of the access level: %2")
                                 .arg(m_deviceModel->currentDeviceText(), changes.join(QStringLiteral("; "))));
}

// Announces each parameter's value as if it had just been received, so that whatever listens takes
// up the held value again in place of the edit. Nothing is read from the device, so this works
// without a connection. The Busy and Idle pair leaves a running exchange's count as it was.
void WdgSettings::discard()
{
    setControlState(ControlState::Busy);
    for (MappedParameter *parameter : m_deviceModel->currentParameters(exchangeGroups()))
        emit parameter->valueReceived();
    setControlState(ControlState::Idle);
}

void WdgSettings::toggleModuleSettings()
{
    // The flag is flipped first because updateVisibility(), exchangeGroups() and
    // readModuleSettings() all go by it. On folding away, the read at the end returns at once.
    m_moduleSettingsShown = !m_moduleSettingsShown;
    m_ui->btUseModuleSettings->setText(m_moduleSettingsShown ? tr("Don't use module settings")
                                                             : tr("Use module settings"));
    m_ui->btUseModuleSettings->setIcon(QIcon(m_moduleSettingsShown ? QStringLiteral(":/res/arrowUp12.png")
                                                                   : QStringLiteral(":/res/arrowDown12.png")));
    updateVisibility();
    readModuleSettings();
}

void WdgSettings::readModuleSettings()
{
    if (!m_moduleSettingsShown)
        return;
    // Set only after the early return, since readInto() is what ends it; a Busy without a read
    // would leave the page locked.
    setControlState(ControlState::Busy);
    readInto({Keys::SingleGroup});
}

void WdgSettings::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    updateVisibility();
    updateEnabling();
}

void WdgSettings::onDisconnect()
{
    // The base class goes first, and the buttons are then set from the connection state it leaves
    // behind.
    WidgetBase::onDisconnect();
    updateEnabling();
}

void WdgSettings::onAccessLevelChanged()
{
    m_ui->stCurrentLevel->setText(AccessUtils::ToString(m_coreManager->accessLevel()));
    // The typed password is wiped at each change of level, and choosing entry 0 hides its row
    // through the handler set up in the constructor.
    m_ui->edPassword->clear();
    m_ui->cbDesiredLevel->setCurrentIndex(0);
    updateVisibility();
}
