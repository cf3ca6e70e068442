/*
 * Takes one command per unit from request to outcome, kept by address in m_pending. run() and
 * write() each build a Pending and hand it to start(), which logs it and lets send() issue the
 * writes one after another. For settings the last write taken is already the outcome; for the
 * other commands onWritten() begins to read an evidence register, and onEvidence() or the deadline
 * in check() decides. Carried out, not carried out or refused, a command ends in finish(), which
 * removes the entry, logs it, tells the operator and emits finished().
 */
#include "devices/CommandRunner.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatus.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "messages/MessageHandler.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterMap.h"
#include "modbus/RegisterBits.h"
#include "params/MappedParameter.h"
#include "records/CoreManager.h"
#include "records/MirroxEnums.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

CommandRunner::CommandRunner(ConnectionHub *hub, DeviceModel *deviceModel, CoreManager *coreManager,
                             MessageHandler *messageHandler, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
    , m_messageHandler(messageHandler)
    , m_checkTimer(new QTimer(this))
{
    // Queued connections and spies carry the command.
    qRegisterMetaType<CommandRunner::Command>();
    // The unit's answer is looked for every second, not only at the polling period, so that it is told soon.
    m_checkTimer->setInterval(CheckInterval);
    // The timer is only set up here: onWritten() starts it, and it stops once nothing is pending,
    // so an idle runner asks for no reads.
    connect(m_checkTimer, &QTimer::timeout, this, &CommandRunner::check);
}

CommandRunner::~CommandRunner() = default;

QString CommandRunner::describe(Command command, int value)
{
    switch (command) {
    case Command::InvertorOn:
        return tr("inverter on");
    case Command::InvertorOff:
        return tr("inverter off");
    case Command::StartBatteryTest:
        return tr("battery test start (%1 s)").arg(value);
    case Command::StopBatteryTest:
        return tr("battery test stop");
    case Command::WorkingMode:
        return tr("working mode \"%1\"").arg(MirroxEnums::workingModeName(uint(value)));
    case Command::Settings:
        return tr("settings");
    }
    return QString();
}

// Words the command with what it writes: two settings become "settings A = 1, B = 2", where the
// public overload would say just "settings".
QString CommandRunner::describe(const Pending &pending)
{
    if (pending.command != Command::Settings)
        return describe(pending.command, pending.value);
    QStringList settings;
    for (const Setting &setting : pending.settings) {
        // A key without a name in the register map is told by its number, so no setting drops out
        // of the text.
        const RegisterMap::Entry *entry = RegisterMap::Find(setting.key);
        settings << QStringLiteral("%1 = %2")
                        .arg(entry && entry->name ? QLatin1String(entry->name) : QString::number(setting.key),
                             setting.value.toString());
    }
    return tr("settings %1").arg(settings.join(QStringLiteral(", ")));
}

// Start and stop of the battery test share their key and evidence. What sets them apart is the
// value written, the seconds for a start and run()'s default 0 for a stop, and the opposite test
// in carriedOut().
const CommandRunner::Traits &CommandRunner::traits(Command command)
{
    // What each command writes, how it is logged, and which reading tells whether the unit carried it out.
    // In the order of Command.
    static const Traits table[] = {
        {Keys::InvertorTurnOn, LogEvents::InvertorTurnedOn, Keys::UpsState},
        {Keys::InvertorTurnOff, LogEvents::InvertorTurnedOff, Keys::UpsState},
        {Keys::StartAccTest, LogEvents::BatteryTestStarted, Keys::ControllerState},
        {Keys::StartAccTest, LogEvents::BatteryTestStopped, Keys::ControllerState},
        {Keys::WorkingMode, LogEvents::WorkingModeSet, Keys::WorkingMode},
        // Keys and evidence are the settings' own.
        {0, LogEvents::SettingsUploaded, 0},
    };
    // The enumerator is the row number, so a command added to the enum needs its row at the same
    // place. Otherwise the index picks another command's row or runs past the table.
    return table[int(command)];
}

// Judges one reading against the command. Both interpretations are worked out first, though the
// value comes from a single register; the switch uses only the one that fits the command's
// evidence key.
bool CommandRunner::carriedOut(const Pending &pending, const QVariant &value)
{
    const bool invertorOn = UnitStatus::IsInverterOn(value.toULongLong());
    // The state is compared by its low byte alone: a reading of 0x0105 counts as 0x05.
    const bool testing = (value.toUInt() & 0xFF) == ControllerStates::AccTest;
    switch (pending.command) {
    case Command::InvertorOn:
        return invertorOn;
    case Command::InvertorOff:
        return !invertorOn;
    case Command::StartBatteryTest:
        return testing;
    case Command::StopBatteryTest:
        return !testing;
    case Command::WorkingMode:
        // Only the low byte of the reading is compared, so the requested mode has to lie within 0
        // to 255 to be recognised.
        return int(value.toUInt() & 0xFF) == pending.value;
    case Command::Settings:
        // Settings are never judged by a reading: onWritten() finishes them before any evidence is
        // connected.
        return false;
    }
    return false;
}

bool CommandRunner::run(int address, Command command, int value)
{
    // A default Requester stands for the program itself: subject() then names the unit alone, and
    // log() records no client.
    return run(address, command, value, Requester());
}

QString CommandRunner::subject(int address, const Pending &pending) const
{
    const QString device = m_deviceModel->deviceText(address);
    switch (pending.requester.via) {
    case Requester::Via::Program:
        break;
    case Requester::Via::Nut:
        return tr("%1 (Network UPS Tools user %2 at %3)").arg(device, pending.requester.user, pending.requester.peer);
    case Requester::Via::ModbusTls:
        return tr("%1 (Modbus TLS certificate %2 at %3)").arg(device, pending.requester.user, pending.requester.peer);
    case Requester::Via::Schedule:
        return tr("%1 (battery test schedule)").arg(device);
    }
    return device;
}

// start() calls this with CommandSent and finish() with the outcome, so a finished command leaves
// two records with the same event and requester.
void CommandRunner::log(int address, const Pending &pending, quint8 outcome)
{
    const LogEvent event = traits(pending.command).event;
    switch (pending.requester.via) {
    case Requester::Via::Program:
        m_coreManager->logCommand(address, event, outcome);
        break;
    case Requester::Via::Nut:
        m_coreManager->logClientCommand(address, event, outcome, pending.requester.user, pending.requester.peer,
                                        EventStatus::NetworkClient);
        break;
    case Requester::Via::ModbusTls:
        m_coreManager->logClientCommand(address, event, outcome, pending.requester.user, pending.requester.peer,
                                        EventStatus::ModbusClient);
        break;
    case Requester::Via::Schedule:
        m_coreManager->logCommand(address, event, outcome, EventStatus::Schedule);
        break;
    }
}

bool CommandRunner::run(int address, Command command, int value, const Requester &requester, const Written &written)
{
    // Settings need their list, which only write() supplies; without it send() would read element
    // 0 of an empty vector.
    if (command == Command::Settings)
        return false;
    Pending pending;
    pending.command = command;
    pending.value = value;
    pending.requester = requester;
    return start(address, pending, written);
}

bool CommandRunner::write(int address, const QVector<Setting> &settings, const Requester &requester,
                          const Written &written)
{
    // send() reads the first setting without asking for the size, so an empty list has to stop
    // here.
    if (settings.isEmpty())
        return false;
    Pending pending;
    pending.command = Command::Settings;
    pending.requester = requester;
    pending.settings = settings;
    return start(address, pending, written);
}

// The common entry of run() and write(). When it returns false nothing was logged, told or
// emitted, and the Written callback is not called, so the caller has to act on the return value.
bool CommandRunner::start(int address, const Pending &pending, const Written &written)
{
    if (m_pending.contains(address) || !m_deviceModel->deviceByAddress(address))
        return false;
    // The entry goes in before send(), which looks the command up by address. From here on a
    // second command for the unit is turned away.
    m_pending.insert(address, pending);
    log(address, pending, EventStatus::CommandSent);
    m_messageHandler->addMessage(tr("%1: %2 sent").arg(subject(address, pending), describe(pending)), false);
    emit started(address, pending.command);
    send(address, 0, written);
    return true;
}

// Issues one write and lets its success issue the next. With three settings, index 0 and 1 each
// lead to another send(), while index 2 is the last and leads to onWritten(). Any other command is
// a single write at index 0.
void CommandRunner::send(int address, int index, const Written &written)
{
    const Pending &pending = m_pending[address];
    const bool settings = pending.command == Command::Settings;
    const unsigned long key = settings ? pending.settings.at(index).key : traits(pending.command).key;
    const QVariant value = settings ? pending.settings.at(index).value : QVariant(pending.value);
    const bool last = !settings || index + 1 == pending.settings.size();
    // The token's callbacks may run after the runner is destroyed, so they test this pointer
    // before they touch it. The Written callback is told even then.
    const QPointer<CommandRunner> self(this);
    Token *token = Token::Simple(
        [self, address, index, last, written](Token *) {
            // Written stays uncalled between the writes, so the requester gets one answer for the
            // whole list.
            if (self && self->m_pending.contains(address) && !last) {
                self->send(address, index + 1, written);
                return;
            }
            // The requester hears that the write was taken before onWritten() emits accepted() or
            // finishes the command.
            if (written)
                written(true, QString());
            if (self)
                self->onWritten(address);
        },
        [self, address, index, written](Token *, int, const QString &message) {
            // Those before it stay written: the record and the message say which one the unit refused.
            QString reason = message;
            // At index 0 nothing has been written yet, so the plain message is enough; from index
            // 1 on the reason names the setting that failed.
            if (self && self->m_pending.contains(address) && index > 0) {
                const Setting &setting = self->m_pending[address].settings.at(index);
                const RegisterMap::Entry *entry = RegisterMap::Find(setting.key);
                reason = tr("%1 not written (those before it were): %2")
                             .arg(entry && entry->name ? QLatin1String(entry->name) : QString::number(setting.key),
                                  message);
            }
            if (written)
                written(false, reason);
            if (self)
                self->finish(address, EventStatus::CommandRefused, reason);
        });
    CoreContent::SetupToken(token, address, key, Send, value);
    m_hub->executeToken(token);
}

void CommandRunner::onWritten(int address)
{
    if (!m_pending.contains(address))
        return;
    Pending &sent = m_pending[address];
    // Settings are accepted once the unit took every write, as the Settings page's upload is: the unit is not
    // held while they are read back, so that a desk's upload of several is not answered busy.
    if (sent.command == Command::Settings) {
        emit accepted(address, sent.command);
        finish(address, EventStatus::CommandCarriedOut);
        return;
    }
    // onEvidence() and check() pass over an entry until this mark is set. The deadline counts from
    // the unit's acceptance, not from the sending, so time spent waiting for the bus does not use
    // it up.
    sent.written = true;
    sent.deadlineAt = QDateTime::currentMSecsSinceEpoch() + m_deadline;
    // Only values read after the unit took the command count as its answer.
    for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {traits(sent.command).evidence}))
        connect(parameter, &MappedParameter::valueReceived, this,
                [this, address, parameter] { onEvidence(address, parameter->value()); });
    m_checkTimer->start();
    emit accepted(address, sent.command);
    // Asks for the evidence at once instead of after the first interval. It follows accepted(), so
    // that an outcome found here is not told before the acceptance.
    check();
}

// A reading that does not fit is no failure, since the unit may still be changing; the command
// goes on waiting until a later reading fits or check() finds the deadline passed.
void CommandRunner::onEvidence(int address, const QVariant &value)
{
    const auto found = m_pending.constFind(address);
    if (found == m_pending.constEnd() || !found->written)
        return;
    if (carriedOut(*found, value))
        finish(address, EventStatus::CommandCarriedOut);
}

// Runs at each tick and once from onWritten(). It gives up commands whose deadline has passed and
// requests the evidence of the others together in one pool; the answers come back through
// onEvidence().
void CommandRunner::check()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    TokenPool *pool = nullptr;
    for (auto it = m_pending.cbegin(); it != m_pending.cend();) {
        const int address = it.key();
        const Pending pending = it.value();
        ++it;
        if (!pending.written)
            continue;
        if (now >= pending.deadlineAt) {
            finish(address, EventStatus::CommandNotCarriedOut);
            continue;
        }
        // The pool is made only when a command needs a read, so a tick that finds just unwritten
        // or expired commands sends nothing.
        if (!pool)
            pool = TokenPool::Create({});
        for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {traits(pending.command).evidence}))
            parameter->receiveToken(pool);
    }
    if (pool) {
        pool->setConstructed();
        m_hub->executeTokenPool(pool);
    }
    if (m_pending.isEmpty())
        m_checkTimer->stop();
}

// The only place that removes an entry. A further call for the same command finds none and
// returns, so its outcome is logged and told once.
void CommandRunner::finish(int address, quint8 outcome, const QString &detail)
{
    const auto found = m_pending.find(address);
    if (found == m_pending.end())
        return;
    // A copy, because the erase destroys the entry while the log, the messages and the signal
    // still need it.
    const Pending pending = *found;
    // Removed before the outcome is told, so a slot on finished() sees isPending() false and can
    // give the unit its next command.
    m_pending.erase(found);
    if (pending.written) {
        // Connections exist only after the write was taken. Left in place, they would add up with
        // each command, and one reading would call onEvidence() several times.
        for (MappedParameter *parameter : m_deviceModel->deviceParameters(address, {traits(pending.command).evidence}))
            disconnect(parameter, &MappedParameter::valueReceived, this, nullptr);
    }
    if (m_pending.isEmpty())
        m_checkTimer->stop();

    log(address, pending, outcome);
    const QString device = subject(address, pending);
    const QString what = describe(pending);
    switch (outcome) {
    case EventStatus::CommandCarriedOut:
        if (pending.command == Command::Settings)
            m_messageHandler->addLastingMessage(tr("%1: %2 written").arg(device, what));
        else
            m_messageHandler->addLastingMessage(tr("%1: %2 carried out").arg(device, what));
        break;
    case EventStatus::CommandNotCarriedOut:
        // The deadline is told in whole seconds, rounded down: 10000 ms gives 10 s, 2500 ms gives
        // 2 s.
        m_messageHandler->handleError(-1, tr("%1: %2 not carried out: the unit did not change within %3 s")
                                              .arg(device, what)
                                              .arg(m_deadline / 1000));
        break;
    // CommandRefused arrives here, with the reason that send() put together.
    default:
        m_messageHandler->handleError(-1, tr("%1: %2 refused: %3").arg(device, what, detail));
        break;
    }
    emit finished(address, pending.command, outcome);
}
