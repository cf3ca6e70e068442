/*
 * Turns the values polled from the units into event log records and parameter log rows, and looks
 * after the access level with its idle timeout. State values come in through setter slots and are
 * compared with the last ones known for the unit, so that changes are logged and not repeated
 * readings. These last values are the baseline: it is saved as JSON beside the event log and
 * restored at start, together with the records logged since, so that a restart does not report
 * standing alarms anew. Parameter values gather into one row per unit, written once per logging
 * period. Records the logs could not take go to a spool at the stop, and the next start replays
 * it.
 */
#include "records/CoreManager.h"

#include "util/PrivateFile.h"

#include "devices/UnitStatusBoard.h"
#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "records/EventLogClients.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/EventVocabulary.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecord.h"
#include "util/IniSettings.h"
#include "util/Utils.h"
#include "messages/MessageHandler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <type_traits>

namespace {
const QString Group = QStringLiteral("ParameterLog");
const QString PeriodKey = QStringLiteral("LoggingPeriod");
} // namespace

const QString CoreManager::BaselineFileName = QStringLiteral("EventLogBaseline.json");

// In milliseconds, from 5 seconds to 10 minutes. ParseLoggingPeriod accepts just these, so a
// period added to the page has to be added here too.
const QVector<qint64> CoreManager::LoggingPeriods = {5000, 10000, 20000, 30000, 60000, 120000, 300000, 600000};

CoreManager::CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                         IniSettings *settings, QObject *parent)
    : CoreManager(slotManager, timeManager, messageHandler, settings, Utils::DefaultLocation, parent)
{
}

// The order of the steps in the body matters. The spool is replayed before the baseline is loaded,
// so that its events can be among the log records the baseline counts. The slots are registered
// last, so that no value is compared with a baseline not yet loaded.
CoreManager::CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                         IniSettings *settings, const QString &logFolder, QObject *parent)
    : QObject(parent)
    , m_slotManager(slotManager)
    , m_timeManager(timeManager)
    , m_messageHandler(messageHandler)
    , m_settings(settings)
    , m_logFolder(logFolder)
    , m_spool(QStringLiteral("%1/%2").arg(logFolder, QLatin1String(LogSpool::FileName)))
    , m_idleTimer(new QTimer(this))
    , m_eventLogModel(new EventLogModel(QStringLiteral("%1/%2").arg(logFolder, EventLogModel::FileName)))
    , m_parameterLogModel(new ParameterLogModel(QStringLiteral("%1/%2").arg(logFolder, ParameterLogModel::FileName)))
    , m_loggingPeriod(DefaultLoggingPeriod)
{
    m_monotonic.start();
    // No clock given means the monotonic one just started, so a change of the system time neither
    // shortens nor stretches the idle time.
    setClock(nullptr);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &CoreManager::checkIdle);
    if (settings) {
        const QVariant idle = settings->getValue(QStringLiteral("Access"), QStringLiteral("IdleTimeout"),
                                                 DefaultIdleTimeout);
        bool ok = false;
        const int seconds = idle.toInt(&ok);
        // 0 is allowed and turns the timeout off. The limit of a day also keeps the milliseconds
        // within an int: 86400 seconds are 86400000.
        if (ok && seconds >= 0 && seconds <= 24 * 3600) {
            m_idleTimeout = seconds * 1000;
        } else if (messageHandler) {
            messageHandler->handleError(-1, tr("Idle time \"%1\" of the access levels in the settings file is not "
                                               "a number of seconds up to a day; %2 minutes are used")
                                                .arg(idle.toString())
                                                .arg(DefaultIdleTimeout / 60));
        }
    }
    const QVariant stored = settings->getValue(Group, PeriodKey, DefaultLoggingPeriod);
    bool offered = false;
    m_loggingPeriod = ParseLoggingPeriod(stored, &offered);
    if (!offered && messageHandler)
        messageHandler->handleError(-1, tr("Logging period \"%1\" in the settings file is not one offered; every "
                                           "minute is used")
                                            .arg(stored.toString()));
    replaySpool();
    // Room for the records a stop on a full disk could not write, taken while there is room.
    if (!m_spool.reserve() && messageHandler)
        messageHandler->handleError(-1, tr("No room kept for records at the stop (%1): %2")
                                            .arg(m_spool.path(), m_spool.errorString()));
    // loadBaselineFile gives up before it has stored anything, so the reading of the log that
    // replaces it starts from empty values.
    if (!loadBaselineFile())
        loadBaseline();
    for (int key : KeyUtils::groupKeys(Keys::InformationGroup)) {
        // One slot per key serves the units of any address. The key is captured because the slot
        // is handed just the address and the value.
        slotManager->registerSetterSlot(key, RegisterType::AnyDevice, [this, key](int address, const QVariant &value) {
            onStateValue(address, key, value);
        });
    }
    for (int key : KeyUtils::groupKeys(Keys::CoreGroup)) {
        slotManager->registerSetterSlot(key, RegisterType::AnyDevice, [this, key](int address, const QVariant &value) {
            onParameterValue(address, key, value);
        });
    }
}

CoreManager::~CoreManager()
{
    // Written only when chosen: a value read from the file, or put there by hand, is left as it is.
    if (m_loggingPeriodChosen)
        m_settings->setValue(Group, PeriodKey, m_loggingPeriod);
    // The delayed save would be lost with this object, so it is done now. It needs the path of the
    // event log and has to come before the models are deleted.
    if (m_baselineSaveScheduled)
        saveBaseline();
    delete m_parameterLogModel;
    delete m_eventLogModel;
}

void CoreManager::replaySpool()
{
    const LogSpool::Content left = m_spool.read();
    if (left.isEmpty())
        return;
    // Records have a fixed size, so the number of bytes gives the number of records for the
    // message.
    const int events = left.events.size() / EventLogRecord::RecordSize;
    const int rows = left.rows.size() / ParameterLogRecord::RecordSize;
    bool written = true;
    if (!left.events.isEmpty())
        written = m_eventLogModel->file().append(left.events) && written;
    // append stands before written in the condition: the other way round, a failure with the
    // events would keep the rows from being tried at all.
    if (!left.rows.isEmpty())
        written = m_parameterLogModel->file().append(left.rows) && written;
    // Either in the logs now or waiting with this run's records; a stop spools them again if need be.
    m_spool.clear();
    if (!m_messageHandler)
        return;
    const QString what = tr("%n event record(s)", nullptr, events) + tr(" and ")
                         + tr("%n parameter row(s)", nullptr, rows);
    if (written)
        m_messageHandler->addMessage(tr("%1 left by the last stop written to the logs").arg(what), false);
    else
        m_messageHandler->handleError(-1, tr("%1 left by the last stop wait to be written").arg(what));
}

// Appending nothing gives the waiting records another try. Those that still wait are taken out of
// the log files and handed to the spool. The result holds both how many waited and how many the
// spool kept; the caller needs both, as the second number may be smaller.
CoreManager::Unwritten CoreManager::finishLogs()
{
    Unwritten unwritten;
    LogFile &events = m_eventLogModel->file();
    LogFile &rows = m_parameterLogModel->file();
    // One more try: the disk may have room by now.
    if (events.pendingRecords() > 0)
        events.append(QByteArray());
    if (rows.pendingRecords() > 0)
        rows.append(QByteArray());
    unwritten.events = events.pendingRecords();
    unwritten.rows = rows.pendingRecords();
    if (unwritten.isEmpty())
        return unwritten;
    // One reason is reported: the event log's when its records wait, otherwise the parameter
    // log's.
    unwritten.error = unwritten.events > 0 ? events.errorString() : rows.errorString();
    LogSpool::Content kept;
    m_spool.keep(events.takePending(), EventLogRecord::RecordSize, rows.takePending(), ParameterLogRecord::RecordSize,
                 &kept);
    unwritten.keptEvents = kept.events.size() / EventLogRecord::RecordSize;
    unwritten.keptRows = kept.rows.size() / ParameterLogRecord::RecordSize;
    return unwritten;
}

qint64 CoreManager::ParseLoggingPeriod(const QVariant &stored, bool *offered)
{
    // A period the page does not offer (below the polling rate, not a number) would log nothing at all.
    bool number = false;
    // Blanks around the number do no harm: " 60000 " is accepted, while "7000" and "fast" give the
    // default. offered is written in each case and must not be null.
    const qint64 period = stored.toString().trimmed().toLongLong(&number);
    *offered = number && LoggingPeriods.contains(period);
    return *offered ? period : DefaultLoggingPeriod;
}

// The caller passes one of LoggingPeriods; there is no check here. Choosing the period already in
// use does not mark it as chosen, so the destructor then leaves the settings file alone.
void CoreManager::setLoggingPeriod(qint64 milliseconds)
{
    if (milliseconds == m_loggingPeriod)
        return;
    m_loggingPeriod = milliseconds;
    m_loggingPeriodChosen = true;
}

void CoreManager::changeAccessLevel(AccessLevel level, const QString &password)
{
    // A password set from the command line while the program runs counts from the next attempt.
    if (level != AccessLevel::User && m_settings) {
        // sync brings in what another process has written to the file; without it the reload would
        // see the old passwords.
        m_settings->sync();
        AccessUtils::ReloadPasswords(*m_settings);
    }
    if (AccessUtils::PasswordAccept(level, password)) {
        setAccessLevel(level);
        m_messageHandler->addMessage(tr("Access level changed to %1").arg(AccessUtils::ToString(level)), false);
        emit accessLevelChanged();
        return;
    }
    const QString name = AccessUtils::ToString(level);
    if (level != AccessLevel::User && (level == AccessLevel::Master ? AccessUtils::MasterPassword
                                                                     : AccessUtils::ServicerPassword)
                                           .isEmpty()) {
        // A raised level without a password cannot be entered at all: say why, and how to set one for this
        // data folder.
        QString folder = QDir::toNativeSeparators(m_logFolder);
        // A folder with a space or a quote is put in shell quotes, so that the command can be
        // pasted. A quote inside ends the quoting, adds an escaped quote and starts it again:
        // /srv/it's becomes '/srv/it'\''s'.
        if (folder.contains(QLatin1Char(' ')) || folder.contains(QLatin1Char('\'')))
            folder = QStringLiteral("'%1'").arg(folder.replace(QLatin1Char('\''), QStringLiteral("'\\''")));
        m_messageHandler->addMessage(tr("%1 level not entered: no password is set for it. Set one with "
                                        "\"Vantrel --data-dir %2 --set-password %3\" and try again.")
                                         .arg(name, folder,
                                              level == AccessLevel::Master ? QStringLiteral("master")
                                                                           : QStringLiteral("servicer")),
                                     true);
    } else {
        m_messageHandler->addMessage(tr("%1 level not entered: wrong password").arg(name), true);
    }
}

// Sends no signal itself: changeAccessLevel and checkIdle emit accessLevelChanged once their
// message is out.
void CoreManager::setAccessLevel(AccessLevel level)
{
    m_accessLevel = level;
    // Entering a level counts as use. Otherwise the idle time would be measured from some earlier
    // input, and the level could be left too soon.
    m_lastActivity = m_clock();
    if (level != AccessLevel::User && m_idleTimeout > 0)
        m_idleTimer->start(m_idleTimeout);
    else
        m_idleTimer->stop();
}

void CoreManager::setIdleTimeout(int milliseconds)
{
    // Negative values become 0, which turns the timeout off.
    m_idleTimeout = qMax(0, milliseconds);
    // The new timeout counts from the last activity, not from now: lowered from 10 to 5 minutes
    // after 7 idle ones, it leaves less than nothing, which becomes 0, and the timer fires at
    // once.
    if (m_accessLevel != AccessLevel::User && m_idleTimeout > 0)
        m_idleTimer->start(int(qMax<qint64>(0, idleTimeLeft())));
    else
        m_idleTimer->stop();
}

void CoreManager::noteActivity()
{
    // Input comes often: only the time is noted, the timer looks at it when it fires.
    m_lastActivity = m_clock();
}

void CoreManager::setClock(std::function<qint64()> clock)
{
    // An empty function brings back the monotonic clock. Any other clock has to count
    // milliseconds, since its values are compared with m_idleTimeout.
    m_clock = clock ? std::move(clock) : std::function<qint64()>([this] { return m_monotonic.elapsed(); });
}

qint64 CoreManager::idleTimeLeft() const
{
    // Zero or negative once the timeout is over, which callers have to allow for before they start
    // a timer with it.
    return m_idleTimeout - (m_clock() - m_lastActivity);
}

void CoreManager::checkIdle()
{
    if (m_accessLevel == AccessLevel::User || m_idleTimeout <= 0)
        return;
    // The timer may fire although there was input meanwhile, because noteActivity does not restart
    // it. With a timeout of 600000 ms and the last input 200000 ms ago, it is set again for the
    // remaining 400000.
    const qint64 left = idleTimeLeft();
    if (left > 0) {
        m_idleTimer->start(int(left));
        return;
    }
    // Sent while the raised level still holds, so receivers can finish what needs it. The level's
    // name is read next for the same reason: setAccessLevel overwrites it.
    emit idleTimeReached();
    const QString was = AccessUtils::ToString(m_accessLevel);
    setAccessLevel(AccessLevel::User);
    // Rounded to the nearest minute, but at least 1: 90000 ms give 2, and 20000 ms would give 0
    // and are told as 1.
    const int minutes = qMax(1, (m_idleTimeout + 30000) / 60000);
    m_messageHandler->addMessage(tr("%1 level left after %n minute(s) without use: the access level is User",
                                    nullptr, minutes)
                                     .arg(was),
                                 false);
    emit accessLevelChanged();
}

// Returns an empty string on success, otherwise the message that was also shown.
QString CoreManager::changePassword(AccessLevel level, const QString &oldPassword, const QString &newPassword,
                                    const QString &repeated)
{
    const QString name = AccessUtils::ToString(level);
    QString error;
    // The first check that fails gives the reason. Storing the password is itself the last
    // condition, so it is tried only when all the others have passed. The old password is asked
    // for when the current level is the one being changed; someone at a higher level may change it
    // without knowing it.
    if (level == AccessLevel::User)
        error = tr("the User level has no password");
    else if (int(m_accessLevel) < int(level))
        error = tr("only the %1 level or above may change it").arg(name);
    else if (m_accessLevel == level && !AccessUtils::PasswordAccept(level, oldPassword))
        error = tr("the old password is wrong");
    else if (newPassword.isEmpty())
        error = tr("the new password is empty");
    else if (newPassword != repeated)
        error = tr("the two new passwords differ");
    else if (!m_settings || !AccessUtils::StorePassword(*m_settings, level, newPassword))
        error = tr("it could not be stored in %1").arg(m_settings ? m_settings->fileName() : QString());
    if (!error.isEmpty()) {
        const QString message = tr("%1 password not changed: %2").arg(name, error);
        m_messageHandler->addMessage(message, true);
        return message;
    }
    m_lastActivity = m_clock();
    m_messageHandler->addMessage(tr("The %1 password was changed").arg(name), false);
    return QString();
}

QString CoreManager::baselinePath() const
{
    return QFileInfo(m_eventLogModel->file().path()).absoluteDir().filePath(BaselineFileName);
}

// stateKnown is kept apart because 0 is a possible state number and cannot stand for unknown. The
// other words are 0 when nothing is known, which means that none of their bits is on.
CoreManager::UnitBaseline CoreManager::baseline(int address) const
{
    UnitBaseline unit;
    const auto state = m_lastState.constFind(address);
    unit.stateKnown = state != m_lastState.constEnd();
    unit.state = unit.stateKnown ? *state : 0;
    unit.upsState = m_lastUpsState.value(address);
    unit.upsAlarm = m_lastUpsAlarm.value(address);
    unit.monitorState = m_lastMonitorState.value(address);
    unit.monitorAlarm = m_lastMonitorAlarm.value(address);
    return unit;
}

// A unit may be in some of the five tables and not in others, so their addresses are merged. They
// are sorted because the order of a hash is arbitrary.
QList<int> CoreManager::baselineUnits() const
{
    QSet<int> units;
    const auto add = [&units](const auto &last) {
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            units.insert(it.key());
    };
    add(m_lastState);
    add(m_lastUpsState);
    add(m_lastUpsAlarm);
    add(m_lastMonitorState);
    add(m_lastMonitorAlarm);
    QList<int> sorted = units.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool CoreManager::loadBaselineFile()
{
    // A log emptied or removed starts over: the units' states are told again as found at start.
    const qint64 logSize = QFileInfo(m_eventLogModel->file().path()).size();
    if (logSize < EventLogRecord::RecordSize)
        return false;
    QFile file(baselinePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A few hundred bytes a unit: anything far larger is not ours.
    if (file.size() > 4 * 1024 * 1024) {
        m_messageHandler->handleError(-1, tr("%1 is too large; the event log's tail is read instead").arg(file.fileName()));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject units = document.object().value(QStringLiteral("units")).toObject();
    // A missing or non-numeric size becomes -1 and has the file refused below. JSON numbers are
    // doubles, which hold whole numbers exactly up to 2^53, far beyond the size of a log.
    const qint64 logged = qint64(document.object().value(QStringLiteral("logSize")).toDouble(-1));
    if (error.error != QJsonParseError::NoError || document.object().value(QStringLiteral("version")).toInt() != 1
        || logged < 0) {
        m_messageHandler->handleError(-1, tr("%1 cannot be read; the event log's tail is read instead").arg(file.fileName()));
        return false;
    }
    // A log shorter than when the baseline was written is another log (replaced, or emptied and written again).
    if (logSize < logged)
        return false;
    // The words are hexadecimal text because a JSON number is a double and would lose low bits of
    // a 64-bit word. Missing or unreadable text gives 0, no bits on.
    const auto word = [](const QJsonObject &unit, const char *name) {
        return unit.value(QLatin1String(name)).toString().toULongLong(nullptr, 16);
    };
    for (auto it = units.constBegin(); it != units.constEnd(); ++it) {
        bool number = false;
        const int address = it.key().toInt(&number);
        // Log records keep the address in one byte, so a unit outside 1 to 255 could not be
        // matched with them.
        if (!number || address < 1 || address > 255)
            continue;
        const QJsonObject unit = it.value().toObject();
        const QJsonValue state = unit.value(QStringLiteral("state"));
        // Without a usable state the unit is not entered in m_lastState, and its first reading is
        // logged as found at start.
        if (state.isDouble() && state.toInt(-1) >= 0 && state.toInt(-1) <= 255)
            m_lastState.insert(address, quint8(state.toInt()));
        // Masked just as detectBits stores its words, so bits that are not logged cannot get in
        // through the file.
        m_lastUpsState.insert(address, word(unit, "upsState") & LogUtils::UpsStateMask);
        m_lastUpsAlarm.insert(address, word(unit, "upsAlarm") & LogUtils::UpsAlarmMask);
        m_lastMonitorState.insert(address, quint16(word(unit, "monitorState") & LogUtils::MonitorStateMask));
        m_lastMonitorAlarm.insert(address, quint16(word(unit, "monitorAlarm") & LogUtils::MonitorAlarmMask));
    }
    // Records the baseline did not see yet (the program ended before it was written) count on top of it.
    if (logSize > logged)
        applyLogRecords(logged);
    return true;
}

void CoreManager::scheduleBaselineSave()
{
    // A flapping unit changes its words at every poll: written at most every BaselineSaveDelay, off the
    // moment of the change. Nothing is lost by the wait: a start reads the records written after the file.
    if (m_baselineSaveScheduled)
        return;
    m_baselineSaveScheduled = true;
    // The flag is looked at again because a save made in the meantime has cleared it. With this as
    // context, the call is dropped if the object is gone by then.
    QTimer::singleShot(m_baselineSaveDelay, this, [this] {
        if (m_baselineSaveScheduled)
            saveBaseline();
    });
}

void CoreManager::saveBaseline()
{
    // Cleared before the writing, so that the next change schedules another save even if this one
    // fails.
    m_baselineSaveScheduled = false;
    QJsonObject units;
    const auto hex = [](quint64 value) { return QStringLiteral("%1").arg(value, 0, 16); };
    for (int address : baselineUnits()) {
        const UnitBaseline known = baseline(address);
        QJsonObject unit{{QStringLiteral("upsState"), hex(known.upsState)},
                         {QStringLiteral("upsAlarm"), hex(known.upsAlarm)},
                         {QStringLiteral("monitorState"), hex(known.monitorState)},
                         {QStringLiteral("monitorAlarm"), hex(known.monitorAlarm)}};
        if (known.stateKnown)
            unit.insert(QStringLiteral("state"), int(known.state));
        units.insert(QString::number(address), unit);
    }
    // The size marks how far into the log these words reach: a start applies the records beyond
    // it. A record applied twice does no harm, since it sets or clears the same bit again.
    const qint64 logSize = QFileInfo(m_eventLogModel->file().path()).size();
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                      {QStringLiteral("logSize"), double(logSize)},
                                                      {QStringLiteral("units"), units}})
                                .toJson();
    // The saved file takes the mode of the one it replaces.
    PrivateFile::Ensure(baselinePath(), PrivateFile::OwnerAndGroup);
    QSaveFile file(baselinePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves the earlier baseline whole.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
        m_baselineFailing = false;
        return;
    }
    // Told once; the next change tries again. Until then a restart reads the log's tail.
    if (m_baselineFailing)
        return;
    m_baselineFailing = true;
    const QString message = tr("Event log baseline not written: %1").arg(file.errorString());
    m_messageHandler->handleError(-1, message);
}

void CoreManager::loadBaseline()
{
    applyLogRecords(0);
}

// Replays log records onto the last known words, starting at byte offset from but going back no
// further than about BaselineBytes. It adds to what the tables already hold, so loadBaselineFile
// fills them first and calls this for the newer records.
void CoreManager::applyLogRecords(qint64 from)
{
    QFile file(m_eventLogModel->file().path());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Rounded down to whole records, so a record cut short at the end of the file is left out.
    const qint64 size = file.size() / EventLogRecord::RecordSize * EventLogRecord::RecordSize;
    const qint64 tail = qMax<qint64>(0, (size - BaselineBytes) / EventLogRecord::RecordSize) * EventLogRecord::RecordSize;
    // The later of the two offsets wins. Both are rounded down to a multiple of the record size,
    // as a start in the middle of a record would misread the rest.
    const qint64 start = qMax(tail, from / EventLogRecord::RecordSize * EventLogRecord::RecordSize);
    if (start >= size || !file.seek(start))
        return;
    const QByteArray bytes = file.read(size - start);
    // Finds the bit behind an event code, or -1 when no run covers it. For a run with firstCode
    // 40, firstBit 8 and lastBit 11, code 42 gives bit 10; code 45 would give 13, past the end,
    // and the next run is tried.
    const auto bitOf = [](LogEvent event, const auto &runs) {
        for (const EventVocabulary::BitRun &run : runs) {
            const int bit = run.firstBit + event - run.firstCode;
            if (event >= run.firstCode && bit <= run.lastBit)
                return bit;
        }
        return -1;
    };
    // Recover clears the bit; Occur and AtStart both set it. The flag is made in the table's own
    // word type, because a shift of a plain int would not reach the upper half of a 64-bit word.
    const auto apply = [](auto &last, int address, int bit, quint8 status) {
        using Word = typename std::remove_reference_t<decltype(last)>::mapped_type;
        Word &word = last[address];
        const Word flag = Word(Word(1) << bit);
        word = (status == EventStatus::Recover) ? Word(word & ~flag) : Word(word | flag);
    };
    for (qint64 offset = 0; offset + EventLogRecord::RecordSize <= bytes.size(); offset += EventLogRecord::RecordSize) {
        // Bytes 4, 5 and 6 are the address, the event and the status. These offsets have to follow
        // the layout EventLogRecord::toByteArray writes.
        const auto address = quint8(bytes.at(int(offset) + 4));
        const auto event = LogEvent(bytes.at(int(offset) + 5));
        const auto status = quint8(bytes.at(int(offset) + 6));
        // The program's own records tell nothing about a unit's state.
        if (event >= EventVocabulary::ProgramFirst || address == LogEvents::ProgramAddress)
            continue;
        // Records of commands hold their outcome and giver in the status, not one of these three
        // values, and change no bit.
        if (status != EventStatus::Occur && status != EventStatus::Recover && status != EventStatus::AtStart)
            continue;
        // A unit with any history starts from it: a bit never logged was never on.
        m_lastUpsState[address];
        // These lines look idle, but operator[] enters a 0 word for an address not yet in the
        // table. detectBits then knows the unit and logs a new bit as Occur instead of AtStart.
        m_lastUpsAlarm[address];
        m_lastMonitorState[address];
        m_lastMonitorAlarm[address];
        int bit = -1;
        // Codes up to 11 are controller states, and the code itself is stored as the state.
        // Records come in log order, so the last one read stands.
        if (event <= 11) {
            if (status != EventStatus::Recover)
                m_lastState.insert(address, event);
        } else if ((bit = bitOf(event, EventVocabulary::UpsStateRuns)) >= 0) {
            apply(m_lastUpsState, address, bit, status);
        } else if ((bit = bitOf(event, EventVocabulary::UpsAlarmRuns)) >= 0) {
            apply(m_lastUpsAlarm, address, bit, status);
        } else if ((bit = bitOf(event, EventVocabulary::MonitorStateRuns)) >= 0) {
            apply(m_lastMonitorState, address, bit, status);
        } else if ((bit = bitOf(event, EventVocabulary::MonitorAlarmRuns)) >= 0) {
            apply(m_lastMonitorAlarm, address, bit, status);
        }
    }
}

void CoreManager::followTestOutcomes(const UnitStatusBoard *statuses)
{
    connect(statuses, &UnitStatusBoard::statusUpdated, this, [this](int address, const UnitStatus &status) {
        using Test = UnitStatus::Test;
        // An outcome is logged when the test was running at the update before: InProgress then
        // Passed gives one record, a second Passed gives none. A unit first seen with an outcome
        // gives none either, since that test was not followed here.
        const bool wasRunning = m_testRunning.value(address, false);
        m_testRunning[address] = status.test == Test::InProgress;
        if (!wasRunning)
            return;
        if (status.test == Test::Passed)
            logEvent(address, LogEvents::BatteryTestPassed);
        else if (status.test == Test::EndedWithAlarm)
            logEvent(address, LogEvents::BatteryTestFailed);
    });
}

void CoreManager::logEvent(int address, LogEvent event, quint8 status)
{
    logRecord(EventLogRecord(QDateTime::currentDateTimeUtc(), quint8(address), event, status));
}

void CoreManager::logRecord(const EventLogRecord &record)
{
    // The model takes the record only when records are kept in memory; the log file gets it either
    // way.
    if (m_recordsKept)
        m_eventLogModel->append(record, true);
    writeLog(Log::Events, record.toByteArray());
}

void CoreManager::logCommand(int address, LogEvent command, quint8 outcome)
{
    // With no giver named, the current access level is recorded as the giver.
    logCommand(address, command, outcome, int(m_accessLevel));
}

void CoreManager::logCommand(int address, LogEvent command, quint8 outcome, int giver)
{
    logEvent(address, command, EventStatus::command(outcome, giver));
}

void CoreManager::logClientCommand(int address, LogEvent command, quint8 outcome, const QString &user,
                                   const QString &peer, int giver)
{
    // The same record goes to the list of client names and to the log, so both carry the same
    // time. If the name cannot be written, the command is still logged, just without it.
    const EventLogRecord record(QDateTime::currentDateTimeUtc(), quint8(address), command,
                                EventStatus::command(outcome, giver));
    // The name first, so that a view shows the record with it.
    QString error;
    if (m_eventLogModel->clients().append(record, user, peer, &error)) {
        // A success rearms the message, so a later failure is told again while a lasting one is
        // told once.
        m_clientsFailing = false;
    } else if (!m_clientsFailing) {
        m_clientsFailing = true;
        const QString message = tr("Event log: the names of network clients not written: %1").arg(error);
        m_messageHandler->handleError(-1, message);
    }
    logRecord(record);
}

void CoreManager::onStateValue(int address, unsigned long key, const QVariant &value)
{
    // Records keep seconds since 1970 UTC: no local-time look-up for every value polled.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (key) {
    case Keys::ControllerState: {
        // The state is the low byte of the value; higher bits neither make a change nor reach the
        // log.
        const auto state = quint8(value.toUInt() & 0xFF);
        const auto last = m_lastState.constFind(address);
        if (last != m_lastState.constEnd() && *last == state)
            return;
        // Nothing known of the unit, from this run or the log: this is the state it was found in.
        const quint8 status = last == m_lastState.constEnd() ? EventStatus::AtStart : EventStatus::Occur;
        logRecord(EventLogRecord(now, quint8(address), LogUtils::controllerStateEvent(state), status));
        // Stored after the status was worked out, because inserting may invalidate the iterator
        // last.
        m_lastState.insert(address, state);
        scheduleBaselineSave();
        return;
    }
    case Keys::UpsState:
        detectBits<quint64>(m_lastUpsState, address, value.toULongLong(), LogUtils::UpsStateMask,
                            LogUtils::upsStateEvent, now);
        return;
    case Keys::UpsAlarm:
        detectBits<quint64>(m_lastUpsAlarm, address, value.toULongLong(), LogUtils::UpsAlarmMask,
                            LogUtils::upsAlarmEvent, now);
        return;
    case Keys::MonitorState:
        detectBits<quint16>(m_lastMonitorState, address, quint16(value.toUInt()), LogUtils::MonitorStateMask,
                            LogUtils::monitorStateEvent, now);
        return;
    case Keys::MonitorAlarm:
        detectBits<quint16>(m_lastMonitorAlarm, address, quint16(value.toUInt()), LogUtils::MonitorAlarmMask,
                            LogUtils::monitorAlarmEvent, now);
        return;
    default:
        return;
    }
}

void CoreManager::writeLog(Log log, const QByteArray &records)
{
    // Each log has its own file, failure flag and count of losses told, so trouble with one log
    // does not silence messages about the other.
    LogFile &file = log == Log::Events ? m_eventLogModel->file() : m_parameterLogModel->file();
    bool &failing = log == Log::Events ? m_eventLogFailing : m_parameterLogFailing;
    qint64 &toldLost = log == Log::Events ? m_eventRecordsToldLost : m_parameterRecordsToldLost;
    if (file.append(records)) {
        failing = false;
        // Records dropped while the file could not be written for very long: said once it works again.
        const qint64 lost = file.droppedRecords() - toldLost;
        // droppedRecords is a running total, and toldLost is the part already reported: with 12
        // dropped and 5 told, 7 are reported now.
        if (lost > 0) {
            toldLost = file.droppedRecords();
            const QString message = log == Log::Events
                                        ? tr("Event log: %n record(s) lost while the file could not be written",
                                             nullptr, int(lost))
                                        : tr("Parameter log: %n record(s) lost while the file could not be written",
                                             nullptr, int(lost));
            m_messageHandler->handleError(-1, message);
        }
        return;
    }
    // Told once per failure; the records wait and are written with the next ones once the file takes them.
    if (failing)
        return;
    failing = true;
    const QString message = log == Log::Events ? tr("Event log not written: %1").arg(file.errorString())
                                               : tr("Parameter log not written: %1").arg(file.errorString());
    m_messageHandler->handleError(-1, message);
}

// Compares a word of state bits with the last one known for the unit and logs one record for each
// bit that differs.
template <typename Word, typename EventOf>
void CoreManager::detectBits(QHash<int, Word> &last, int address, Word value, Word mask, EventOf eventOf,
                             const QDateTime &now)
{
    const bool first = !last.contains(address);
    const Word previous = last.value(address, 0);
    // Entered even when no bit has changed: the unit counts as seen from now on, and a bit that
    // comes on later is logged as Occur and not AtStart. The save below carries this over a
    // restart.
    last.insert(address, previous);
    // Exclusive or leaves the bits that differ: from 0101 to 0110 it gives 0011, so bit 0 is
    // logged as Recover and bit 1 as Occur. Bits outside the mask are ignored.
    const Word changed = Word((value ^ previous) & mask);
    if (first)
        scheduleBaselineSave();
    if (changed == 0)
        return;
    QVector<EventLogRecord> records;
    QByteArray bytes;
    for (int bit = 0; bit < int(sizeof(Word) * 8); ++bit) {
        const Word flag = Word(Word(1) << bit);
        if (!(changed & flag))
            continue;
        records.append(EventLogRecord(now, quint8(address), eventOf(flag),
                                      (value & flag) ? (first ? EventStatus::AtStart : EventStatus::Occur)
                                                     : EventStatus::Recover));
        bytes += records.last().toByteArray();
    }
    // One write and one insertion for the whole batch.
    writeLog(Log::Events, bytes);
    if (m_recordsKept)
        m_eventLogModel->appendBatch(records);
    // Kept without the bits outside the mask, so the baseline holds just what can be logged.
    last.insert(address, Word(value & mask));
    scheduleBaselineSave();
}

void CoreManager::onParameterValue(int address, unsigned long key, const QVariant &value)
{
    // The reference points into the hash and is used to the end of the method, so nothing may be
    // inserted into m_pendingRecords on the way.
    ParameterLogRecord &record = m_pendingRecords[address];
    if (!record.isStarted())
        record.start(QDateTime::currentDateTimeUtc(), quint8(address));
    record.setValue(key, value);
    // Values arrive one key at a time; a row is considered only when it is whole, and its time is
    // that of its first value.
    if (!record.isComplete())
        return;

    // The first complete reading of a run makes a row at once: a program restarted more often than its
    // period still logs.
    auto timer = m_periodTimers.find(address);
    if (timer == m_periodTimers.end()) {
        // A new timer skips the test of the period, which is how the first row gets through; it is
        // started below.
        timer = m_periodTimers.insert(address, QElapsedTimer());
    } else if (!timer->hasExpired(m_loggingPeriod - m_periodTolerance)) {
        // The period is not over, so this reading is thrown away and the next one gathered from
        // scratch: a row is a single reading, not a mean. The tolerance lets in a reading that
        // comes slightly early; otherwise the row would slip to the next poll. With a period of
        // 60000 and a tolerance of 500, 59600 ms are enough.
        record.reset();
        return;
    }
    // The next period counts from this row, not from a fixed grid of times.
    timer->start();
    // The file first: the model reads rows that reached it from there.
    writeLog(Log::Parameters, record.toByteArray());
    if (m_recordsKept)
        m_parameterLogModel->append(record);
    // An empty record takes the place of the written one, so the next value starts a new row with
    // a new time.
    record = ParameterLogRecord();
}
