#pragma once

#include "records/LogSpool.h"

#include "records/LogTypes.h"
#include "records/ParameterLogRecord.h"
#include "util/AccessUtils.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>

class EventLogModel;
class EventLogRecord;
class IniSettings;
class MessageHandler;
class ParameterLogModel;
class SlotManager;
class TimeManager;
class QTimer;
class UnitStatusBoard;

// Keeper of the two logs and of the access level: turns state and alarm changes of every device into
// events, logs every device's measurements once per period, and changes the level after a password check.
class CoreManager : public QObject
{
    Q_OBJECT

public:
    CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                IniSettings *settings, QObject *parent = nullptr);
    // The two log files are kept in logFolder.
    CoreManager(SlotManager *slotManager, TimeManager *timeManager, MessageHandler *messageHandler,
                IniSettings *settings, const QString &logFolder, QObject *parent = nullptr);
    ~CoreManager() override;

    AccessLevel accessLevel() const { return m_accessLevel; }
    // Where the two log files are kept.
    QString logFolder() const { return m_logFolder; }
    EventLogModel *eventLogModel() const { return m_eventLogModel; }
    ParameterLogModel *parameterLogModel() const { return m_parameterLogModel; }
    // The periods the parameter log offers, in milliseconds; any other value read from the settings file
    // becomes DefaultLoggingPeriod.
    static const QVector<qint64> LoggingPeriods;
    static constexpr qint64 DefaultLoggingPeriod = 60000;
    // The period a stored value stands for; offered tells whether it was one of LoggingPeriods.
    static qint64 ParseLoggingPeriod(const QVariant &stored, bool *offered);

    qint64 loggingPeriod() const { return m_loggingPeriod; }
    // The operator's choice; it is written to the settings file when the program ends.
    void setLoggingPeriod(qint64 milliseconds);

    // Whether records logged are also kept in the models; without a window to show them, only the files
    // get them, so that memory does not grow with months of records.
    void setRecordsKept(bool kept) { m_recordsKept = kept; }

    void changeAccessLevel(AccessLevel level, const QString &password);
    // A new password of a raised level, stored as --set-password stores it. The level's own password is asked
    // at that level; the Servicer level may also set the Master password without it. Empty on success (the
    // status line says so), else why not, for the form that asked.
    QString changePassword(AccessLevel level, const QString &oldPassword, const QString &newPassword,
                           const QString &repeated);
    // A raised level goes back to User after this long without the operator's input (noteActivity); 0 never.
    // From "Access/IdleTimeout" in seconds, DefaultIdleTimeout unless set.
    static constexpr int DefaultIdleTimeout = 15 * 60;
    void setIdleTimeout(int milliseconds);
    int idleTimeout() const { return m_idleTimeout; }
    // The operator did something: the raised level's idle time starts again.
    void noteActivity();
    // Milliseconds until a raised level ends unused (0 or less: due); on the clock, a monotonic one unless set.
    qint64 idleTimeLeft() const;
    // An empty clock restores the monotonic one.
    void setClock(std::function<qint64()> clock);
    // A happening of the program or its port (address LogEvents::ProgramAddress) or of a unit, logged now.
    void logEvent(int address, LogEvent event, quint8 status = EventStatus::Occur);
    // A command of the operator at the current access level, or its outcome (an EventStatus::Command... value).
    // Logged with the current access level, or with giver (an access level or EventStatus::NetworkClient).
    void logCommand(int address, LogEvent command, quint8 outcome);
    void logCommand(int address, LogEvent command, quint8 outcome, int giver);
    // A command of a network client, named in the event log by its user (or certificate subject) and peer; giver
    // is EventStatus::NetworkClient or EventStatus::ModbusClient.
    void logClientCommand(int address, LogEvent command, quint8 outcome, const QString &user, const QString &peer,
                          int giver = EventStatus::NetworkClient);
    void onStateValue(int address, unsigned long key, const QVariant &value);
    // Logs how each unit's battery tests end by themselves; one stopped by a command has its command's record.
    void followTestOutcomes(const UnitStatusBoard *statuses);
    void onParameterValue(int address, unsigned long key, const QVariant &value);

    // What the event log last said of a unit: its state and words as logged.
    struct UnitBaseline
    {
        bool stateKnown = false;
        quint8 state = 0;
        quint64 upsState = 0;
        quint64 upsAlarm = 0;
        quint16 monitorState = 0;
        quint16 monitorAlarm = 0;
    };
    // What the logs could not take by the stop.
    struct Unwritten
    {
        int events = 0;
        int rows = 0;
        // Of those, kept in the spool for the next start.
        int keptEvents = 0;
        int keptRows = 0;
        QString error;
        bool isEmpty() const { return events == 0 && rows == 0; }
    };
    // The last try to write what waits, at the stop; what still cannot be written goes to the spool. Called
    // once, after the last record.
    Unwritten finishLogs();

    // How long after a change the baseline file is written: BaselineSaveDelay unless set.
    static constexpr int BaselineSaveDelay = 2000;
    void setBaselineSaveDelay(int milliseconds) { m_baselineSaveDelay = milliseconds; }
    // Every unit with a history, as this run started from it or has logged since.
    UnitBaseline baseline(int address) const;
    QList<int> baselineUnits() const;
    // The file beside the logs that keeps the baseline across restarts.
    static const QString BaselineFileName;

signals:
    void accessLevelChanged();
    // The raised level is about to end for lack of use: edits that only it may send are settled now.
    void idleTimeReached();

private:
    enum class Log { Events, Parameters };
    // What each unit was last logged doing, so that a restart logs only what really changed: from the
    // baseline file, or, without one (a log written by an older version), from the event log's tail, read only
    // so far that a start does not wait for years of records.
    void loadBaseline();
    bool loadBaselineFile();
    // Applies the event log's records from byte from to its end, or its last BaselineBytes if that is less.
    void applyLogRecords(qint64 from);
    // Written through a temporary file and a rename, so that a crash leaves the old one or the new one whole.
    void saveBaseline();
    void scheduleBaselineSave();
    QString baselinePath() const;
    static constexpr qint64 BaselineBytes = 8 * 1024 * 1024;
    // One event record to the model (when records are kept) and the file.
    void logRecord(const EventLogRecord &record);
    // Appends records to a log's file and tells the operator when that stops working.
    void writeLog(Log log, const QByteArray &records);
    // Hands what the last stop spooled to the logs, before anything of this run is written.
    void replaySpool();
    template <typename Word, typename EventOf>
    void detectBits(QHash<int, Word> &last, int address, Word value, Word mask, EventOf eventOf,
                    const QDateTime &now);

    SlotManager *m_slotManager;
    TimeManager *m_timeManager;
    MessageHandler *m_messageHandler;
    IniSettings *m_settings;
    QString m_logFolder;
    LogSpool m_spool;
    AccessLevel m_accessLevel = AccessLevel::User;
    void setAccessLevel(AccessLevel level);
    void checkIdle();
    QTimer *m_idleTimer;
    QElapsedTimer m_monotonic;
    std::function<qint64()> m_clock;
    qint64 m_lastActivity = 0;
    int m_idleTimeout = DefaultIdleTimeout * 1000;
    QHash<int, quint8> m_lastState;
    QHash<int, quint64> m_lastUpsState;
    QHash<int, quint64> m_lastUpsAlarm;
    QHash<int, quint16> m_lastMonitorState;
    QHash<int, quint16> m_lastMonitorAlarm;
    QHash<int, bool> m_testRunning;
    EventLogModel *m_eventLogModel;
    ParameterLogModel *m_parameterLogModel;
    qint64 m_loggingPeriod;
    bool m_loggingPeriodChosen = false;
    bool m_recordsKept = true;
    bool m_eventLogFailing = false;
    bool m_baselineSaveScheduled = false;
    int m_baselineSaveDelay = BaselineSaveDelay;
    bool m_baselineFailing = false;
    bool m_clientsFailing = false;
    bool m_parameterLogFailing = false;
    qint64 m_eventRecordsToldLost = 0;
    qint64 m_parameterRecordsToldLost = 0;
    QHash<int, ParameterLogRecord> m_pendingRecords;
    QHash<int, QElapsedTimer> m_periodTimers;
    const int m_periodTolerance = 500;
};
