/*
 * Remembers which user and peer stood behind a logged command, in a hash for lookups and in a text
 * file for later runs. The record's 7-byte file form is the key in both directions: loading
 * rebuilds it from the first four fields of a line, and a lookup makes it again from the record
 * asked about. The mutex guards only the hash.
 */
#include "records/EventLogClients.h"

#include "util/PrivateFile.h"

#include <QFile>
#include <QMutexLocker>

const QString EventLogClients::FileName = QStringLiteral("EventLogClients.tsv");

namespace {

// Names come from the settings file and peers from the network: nothing that would break a line.
QString clean(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text.left(128);
}

// How a client is named with its record.
QString named(const QString &user, const QString &peer)
{
    // Both values go into one arg() call, so a "%2" inside a user name is not taken for a place
    // marker.
    return EventLogRecord::tr("%1 at %2").arg(user, peer);
}

} // namespace

EventLogClients::EventLogClients(const QString &path)
    : m_path(path)
{
    load();
}

void EventLogClients::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The seek can land inside a line; a remnant with fewer than six fields is skipped below, as
    // is the empty piece after the last newline.
    if (file.size() > TailBytes)
        file.seek(file.size() - TailBytes);
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 6)
            continue;
        bool ok[4] = {};
        const qint64 time = fields[0].toLongLong(&ok[0]);
        const uint address = fields[1].toUInt(&ok[1]);
        const uint event = fields[2].toUInt(&ok[2]);
        const uint status = fields[3].toUInt(&ok[3]);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || address > 255 || event > 255 || status > 255)
            continue;
        const EventLogRecord record(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), quint8(address), LogEvent(event),
                                    quint8(status));
        // Lines are read oldest first, so for two lines with the same record the later one wins.
        m_clients.insert(record.toByteArray(), named(QString::fromUtf8(fields[4]), QString::fromUtf8(fields[5])));
    }
}

bool EventLogClients::append(const EventLogRecord &record, const QString &user, const QString &peer, QString *error)
{
    // Cleaned before both uses; a tab left in a name would give the line a seventh field, and
    // load() would skip it.
    const QString cleanUser = clean(user);
    const QString cleanPeer = clean(peer);
    {
        QMutexLocker lock(&m_mutex);
        m_clients.insert(record.toByteArray(), named(cleanUser, cleanPeer));
    }
    const QByteArray line = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                                .arg(record.time())
                                .arg(record.address())
                                .arg(record.event())
                                .arg(record.status())
                                .arg(cleanUser, cleanPeer)
                                .toUtf8();
    QFile file(m_path);
    PrivateFile::Ensure(m_path, PrivateFile::OwnerAndGroup);
    // QFile buffers, so a full count from write() is not enough; flush() brings out a full disk.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString EventLogClients::clientOf(const EventLogRecord &record) const
{
    QMutexLocker lock(&m_mutex);
    return m_clients.value(record.toByteArray());
}
