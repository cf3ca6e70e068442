#pragma once

#include "records/EventLogRecord.h"

#include <QHash>
#include <QMutex>
#include <QString>

// Who gave the commands that network clients sent, for the event log's records of them: a record has no room
// for a name. Kept in a small text file beside the log, one line a record ("time address event status user
// peer", tab-separated), appended as commands are logged. Read from any thread.
class EventLogClients
{
public:
    static const QString FileName;
    // Only the file's tail is read at start: commands are few, and a file grown by years of them is not
    // waited for.
    static constexpr qint64 TailBytes = 1024 * 1024;

    explicit EventLogClients(const QString &path);

    QString path() const { return m_path; }
    // Appends the record's client; false, with the reason, when the file cannot be written (the name is
    // still kept for this run).
    bool append(const EventLogRecord &record, const QString &user, const QString &peer, QString *error);
    // "mon at 192.0.2.7"; empty when not known.
    QString clientOf(const EventLogRecord &record) const;

private:
    void load();

    QString m_path;
    mutable QMutex m_mutex;
    QHash<QByteArray, QString> m_clients;
};
