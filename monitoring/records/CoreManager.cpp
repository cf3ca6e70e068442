#include "records/CoreManager.h"

#include "modbus/KeyUtils.h"
#include "params/SlotManager.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/EventVocabulary.h"
#include "records/LogUtils.h"
#include "records/ParameterLogModel.h"
#include "util/IniSettings.h"
#include "util/Utils.h"
#include "messages/MessageHandler.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <type_traits>

namespace {
const QString Group = QStringLiteral("ParameterLog");
const QString PeriodKey = QStringLiteral("LoggingPeriod");
} // namespace

const QVector<qint64> CoreManager::LoggingPeriods = {5000, 10000, 20000, 30000, 60000, 120000, 300000, 600000};

CoreManager::CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                         IniSettings *settings, QObject *parent)
    : CoreManager(slotManager, timeManager, messageHandler, settings, Utils::DefaultLocation, parent)
{
}

CoreManager::CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                         IniSettings *settings, const QString &logFolder, QObject *parent)
    : QObject(parent)
    , m_slotManager(slotManager)
    , m_timeManager(timeManager)
    , m_messageHandler(messageHandler)
    , m_settings(settings)
    , m_logFolder(logFolder)
    , m_eventLogModel(new EventLogModel(QStringLiteral("%1/%2").arg(logFolder, EventLogModel::FileName)))
    , m_parameterLogModel(new ParameterLogModel(QStringLiteral("%1/%2").arg(logFolder, ParameterLogModel::FileName)))
    , m_loggingPeriod(DefaultLoggingPeriod)
{
    const QVariant stored = settings->getValue(Group, PeriodKey, DefaultLoggingPeriod);
    bool offered = false;
    m_loggingPeriod = ParseLoggingPeriod(stored, &offered);
    if (!offered && messageHandler)
        messageHandler->handleError(-1, tr("Logging period \"%1\" in the settings file is not one offered; every "
                                           "minute is used")
                                            .arg(stored.toString()));
    loadBaseline();
    for (int key : KeyUtils::groupKeys(Keys::InformationGroup)) {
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
    delete m_parameterLogModel;
    delete m_eventLogModel;
}

qint64 CoreManager::ParseLoggingPeriod(const QVariant &stored, bool *offered)
{
    // A period the page does not offer (below the polling rate, not a number) would log nothing at all.
    bool number = false;
    const qint64 period = stored.toString().trimmed().toLongLong(&number);
    *offered = number && LoggingPeriods.contains(period);
    return *offered ? period : DefaultLoggingPeriod;
}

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
        m_settings->sync();
        AccessUtils::ReloadPasswords(*m_settings);
    }
    if (AccessUtils::PasswordAccept(level, password)) {
        m_accessLevel = level;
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

void CoreManager::loadBaseline()
{
    QFile file(m_eventLogModel->file().path());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size() / EventLogRecord::RecordSize * EventLogRecord::RecordSize;
    const qint64 start = qMax<qint64>(0, (size - BaselineBytes) / EventLogRecord::RecordSize) * EventLogRecord::RecordSize;
    if (!file.seek(start))
        return;
    const QByteArray bytes = file.read(size - start);
    const auto bitOf = [](LogEvent event, const auto &runs) {
        for (const EventVocabulary::BitRun &run : runs) {
            const int bit = run.firstBit + event - run.firstCode;
            if (event >= run.firstCode && bit <= run.lastBit)
                return bit;
        }
        return -1;
    };
    const auto apply = [](auto &last, int address, int bit, quint8 status) {
        using Word = typename std::remove_reference_t<decltype(last)>::mapped_type;
        Word &word = last[address];
        const Word flag = Word(Word(1) << bit);
        word = (status == EventStatus::Recover) ? Word(word & ~flag) : Word(word | flag);
    };
    for (qint64 offset = 0; offset + EventLogRecord::RecordSize <= bytes.size(); offset += EventLogRecord::RecordSize) {
        const auto address = quint8(bytes.at(int(offset) + 4));
        const auto event = LogEvent(bytes.at(int(offset) + 5));
        const auto status = quint8(bytes.at(int(offset) + 6));
        if (event >= EventVocabulary::ProgramFirst || address == LogEvents::ProgramAddress)
            continue;
        if (status != EventStatus::Occur && status != EventStatus::Recover && status != EventStatus::AtStart)
            continue;
        // A unit with any history starts from it: a bit never logged was never on.
        m_lastUpsState[address];
        m_lastUpsAlarm[address];
        m_lastMonitorState[address];
        m_lastMonitorAlarm[address];
        int bit = -1;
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

void CoreManager::logEvent(int address, LogEvent event, quint8 status)
{
    const EventLogRecord record(QDateTime::currentDateTimeUtc(), quint8(address), event, status);
    if (m_recordsKept)
        m_eventLogModel->append(record, true);
    writeLog(Log::Events, record.toByteArray());
}

void CoreManager::logCommand(int address, LogEvent command, quint8 outcome)
{
    logCommand(address, command, outcome, int(m_accessLevel));
}

void CoreManager::logCommand(int address, LogEvent command, quint8 outcome, int giver)
{
    logEvent(address, command, EventStatus::command(outcome, giver));
}

void CoreManager::onStateValue(int address, unsigned long key, const QVariant &value)
{
    // Records keep seconds since 1970 UTC: no local-time look-up for every value polled.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (key) {
    case Keys::ControllerState: {
        const auto state = quint8(value.toUInt() & 0xFF);
        const auto last = m_lastState.constFind(address);
        if (last != m_lastState.constEnd() && *last == state)
            return;
        // Nothing known of the unit, from this run or the log: this is the state it was found in.
        const quint8 status = last == m_lastState.constEnd() ? EventStatus::AtStart : EventStatus::Occur;
        const EventLogRecord record(now, quint8(address), LogUtils::controllerStateEvent(state), status);
        if (m_recordsKept)
            m_eventLogModel->append(record, true);
        writeLog(Log::Events, record.toByteArray());
        m_lastState.insert(address, state);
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
    LogFile &file = log == Log::Events ? m_eventLogModel->file() : m_parameterLogModel->file();
    bool &failing = log == Log::Events ? m_eventLogFailing : m_parameterLogFailing;
    qint64 &toldLost = log == Log::Events ? m_eventRecordsToldLost : m_parameterRecordsToldLost;
    if (file.append(records)) {
        failing = false;
        // Records dropped while the file could not be written for very long: said once it works again.
        const qint64 lost = file.droppedRecords() - toldLost;
        if (lost > 0) {
            toldLost = file.droppedRecords();
            const QString message = log == Log::Events
                                        ? tr("Event log: %n record(s) lost while the file could not be written",
                                             nullptr, int(lost))
                                        : tr("Parameter log: %n record(s) lost while the file could not be written",
                                             nullptr, int(lost));
            qWarning().noquote() << message;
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
    qWarning().noquote() << message;
    m_messageHandler->handleError(-1, message);
}

template <typename Word, typename EventOf>
void CoreManager::detectBits(QHash<int, Word> &last, int address, Word value, Word mask, EventOf eventOf,
                             const QDateTime &now)
{
    const bool first = !last.contains(address);
    const Word previous = last.value(address, 0);
    last.insert(address, previous);
    const Word changed = Word((value ^ previous) & mask);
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
    last.insert(address, Word(value & mask));
}

void CoreManager::onParameterValue(int address, unsigned long key, const QVariant &value)
{
    ParameterLogRecord &record = m_pendingRecords[address];
    if (!record.isStarted())
        record.start(QDateTime::currentDateTimeUtc(), quint8(address));
    record.setValue(key, value);
    if (!record.isComplete())
        return;

    auto timer = m_periodTimers.find(address);
    if (timer == m_periodTimers.end()) {
        timer = m_periodTimers.insert(address, QElapsedTimer());
        timer->start();
    }
    if (!timer->hasExpired(m_loggingPeriod - m_periodTolerance)) {
        record.reset();
        return;
    }
    timer->restart();
    // The file first: the model reads rows that reached it from there.
    writeLog(Log::Parameters, record.toByteArray());
    if (m_recordsKept)
        m_parameterLogModel->append(record);
    record = ParameterLogRecord();
}
