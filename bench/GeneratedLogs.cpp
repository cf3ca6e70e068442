#include "GeneratedLogs.h"

#include "records/EventLogRecord.h"
#include "records/LogTableModel.h"
#include "records/ParameterLogRecord.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>

namespace GeneratedLogs {

void writeParameterLog(const QString &path, int rows, int units, int period)
{
    ParameterLogRecord record;
    record.start(QDateTime::currentDateTime(), 1);
    for (unsigned long key = 0x201; key <= 0x20E; ++key)
        record.setValue(key, 230.0 + key % 7);
    const QByteArray pattern = record.toByteArray();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - qint64(rows / units) * period;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Written a piece at a time: fifty million rows are more than one array holds.
    constexpr int Piece = 1 << 20;
    QByteArray bytes;
    for (int i = 0; i < rows; ++i) {
        QByteArray row = pattern;
        const auto time = quint32(start + qint64(i / units) * period);
        for (int b = 0; b < 4; ++b)
            row[b] = char((time >> (8 * b)) & 0xFF);
        row[4] = char(1 + i % units);
        // L1 input voltage in tenths, big-endian: 220 to 240 V over the day.
        const int tenths = 2200 + int(time % 86400) * 200 / 86400;
        row[5] = char(tenths >> 8);
        row[6] = char(tenths & 0xFF);
        bytes += row;
        if ((i + 1) % Piece == 0 || i + 1 == rows) {
            file.write(bytes);
            bytes.clear();
        }
    }
}

void writeEventLog(const QString &path, int rows)
{
    QByteArray bytes;
    bytes.reserve(rows * EventLogRecord::RecordSize);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-rows);
    for (int i = 0; i < rows; ++i)
        bytes += EventLogRecord(start.addSecs(i), quint8(1 + i % 10), LogEvent(i % 112), quint8(i % 2)).toByteArray();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

void load(LogTableModel &log)
{
    QEventLoop loop;
    QObject::connect(&log, &LogTableModel::loaded, &loop, &QEventLoop::quit);
    log.load();
    loop.exec();
}

namespace {

qint64 statusKb(const QString &process, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

qint64 residentAnonymous()
{
    return statusKb(QStringLiteral("self"), "RssAnon:") * 1024;
}

qint64 residentFileBacked()
{
    return statusKb(QStringLiteral("self"), "RssFile:") * 1024;
}

qint64 residentAnonymous(qint64 pid)
{
    return statusKb(QString::number(pid), "RssAnon:") * 1024;
}

qint64 residentFileBacked(qint64 pid)
{
    return statusKb(QString::number(pid), "RssFile:") * 1024;
}

} // namespace GeneratedLogs
