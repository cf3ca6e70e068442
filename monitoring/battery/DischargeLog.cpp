/*
 * Turns discharge records into lines of JSON and back, and keeps them in an append-only file.
 * Appending goes through toJson and forces the bytes to the disk; reading takes the file's tail,
 * splits it at line ends and passes each line to FromJson, which drops what it cannot accept.
 * Values not known are written as null and come back as empty optionals, so a gap is not mistaken
 * for a zero. load() does the reading in a worker thread and hands the records over in the
 * application's thread.
 */
#include "battery/DischargeLog.h"

#include "util/PrivateFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent>

#include <unistd.h>

#include <cmath>

const QString DischargeLog::FileName = QStringLiteral("Discharges.jsonl");

namespace {

// Rounds for the file, half away from zero: 12.946 with 2 decimals is scaled to 1294.6, rounded to
// 1295 and written as 12.95.
QJsonValue optional(const std::optional<double> &value, int decimals)
{
    if (!value)
        return QJsonValue::Null;
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

QJsonValue optional(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<double> number(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<int> integer(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<int>(int(std::lround(value.toDouble()))) : std::nullopt;
}

} // namespace

// These words are the file format: changing one makes FromJson reject the lines already written
// with it.
QString DischargeLog::CauseName(Cause cause)
{
    switch (cause) {
    case Cause::Outage:
        return QStringLiteral("outage");
    case Cause::Test:
        return QStringLiteral("test");
    case Cause::ScheduledTest:
        return QStringLiteral("scheduled-test");
    case Cause::DeepTest:
        return QStringLiteral("deep-test");
    }
    return QString();
}

// Searches by way of CauseName, so the two cannot disagree. A new cause must also join this list,
// or its records would be written but refused on reading. On false, *cause is left as it was.
bool DischargeLog::CauseOf(const QString &name, Cause *cause)
{
    for (Cause each : {Cause::Outage, Cause::Test, Cause::ScheduledTest, Cause::DeepTest}) {
        if (CauseName(each) == name) {
            *cause = each;
            return true;
        }
    }
    return false;
}

// From 100 % at the first sample to 62 % at the last gives 38; the result is negative if the
// charge rose in between.
std::optional<int> DischargeLog::Record::depth() const
{
    if (samples.isEmpty() || !samples.first().charge || !samples.last().charge)
        return std::nullopt;
    return *samples.first().charge - *samples.last().charge;
}

QByteArray DischargeLog::Record::toJson() const
{
    // The compact form has no line breaks, which keeps one record to one line, as Read() needs.
    QJsonObject object;
    object.insert(QStringLiteral("unit"), unit);
    object.insert(QStringLiteral("start"), start.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("end"), end.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("cause"), CauseName(cause));
    // A phase without a mean is written as null and not left out, since the position in the array
    // is what tells the phase.
    QJsonArray loads;
    for (const auto &phase : load)
        loads.append(optional(phase, 1));
    object.insert(QStringLiteral("load"), loads);
    object.insert(QStringLiteral("predicted"), optional(predicted));
    object.insert(QStringLiteral("complete"), complete);
    QJsonArray points;
    for (const Sample &sample : samples)
        points.append(QJsonArray{optional(sample.seconds, 1), optional(sample.charge), optional(sample.volts, 2),
                                 optional(sample.minutesLeft)});
    object.insert(QStringLiteral("samples"), points);
    if (!outcome.isEmpty())
        object.insert(QStringLiteral("outcome"), outcome);
    if (voltageDrop)
        object.insert(QStringLiteral("drop"), optional(voltageDrop, 2));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DischargeLog::Record> DischargeLog::Record::FromJson(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Record record;
    record.unit = object.value(QStringLiteral("unit")).toInt();
    record.start = QDateTime::fromString(object.value(QStringLiteral("start")).toString(), Qt::ISODate);
    record.end = QDateTime::fromString(object.value(QStringLiteral("end")).toString(), Qt::ISODate);
    // An unknown cause refuses the whole record, as it could not be told whether it was a test or
    // an outage.
    if (!CauseOf(object.value(QStringLiteral("cause")).toString(), &record.cause))
        return std::nullopt;
    record.outcome = object.value(QStringLiteral("outcome")).toString().left(16);
    record.voltageDrop = number(object.value(QStringLiteral("drop")));
    // A missing or non-numeric unit reads as 0 and is refused here, together with dates that did
    // not parse.
    if (record.unit < 1 || record.unit > 247 || !record.start.isValid() || !record.end.isValid())
        return std::nullopt;
    const QJsonArray loads = object.value(QStringLiteral("load")).toArray();
    for (int phase = 0; phase < 3 && phase < loads.size(); ++phase)
        record.load[phase] = number(loads.at(phase));
    record.predicted = integer(object.value(QStringLiteral("predicted")));
    // A line without this key counts as complete.
    record.complete = object.value(QStringLiteral("complete")).toBool(true);
    for (const QJsonValue &point : object.value(QStringLiteral("samples")).toArray()) {
        const QJsonArray values = point.toArray();
        // One sample of the wrong length refuses the whole record, not just that sample.
        if (values.size() != 4)
            return std::nullopt;
        record.samples.append({values.at(0).toDouble(), integer(values.at(1)), number(values.at(2)), integer(values.at(3))});
    }
    return record;
}

DischargeLog::DischargeLog(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    qRegisterMetaType<QVector<DischargeLog::Record>>();
}

bool DischargeLog::append(const Record &record, QString *error)
{
    // The line end goes out in the same write as the record, so a last byte other than a line end
    // marks a write that was cut short.
    QByteArray line = record.toJson() + '\n';
    PrivateFile::Ensure(m_path, PrivateFile::OwnerAndGroup);
    QFile file(m_path);
    // After a crash's partial line, a line of its own.
    if (file.open(QIODevice::ReadOnly)) {
        // A missing or empty file needs no separator: the checks below then leave the line as it
        // is.
        char last = '\n';
        if (file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
            line.prepend('\n');
        // QFile cannot be opened again while open, so the reading handle is closed before the
        // append.
        file.close();
    }
    // One write of the whole line, then to the disk: a crash leaves at most a partial last line.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size() && file.flush()
        && ::fsync(file.handle()) == 0)
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// Returns the records in file order, and an empty list when the file cannot be opened. Lines that
// FromJson refuses are passed over without a word, so one damaged line costs only itself.
QVector<DischargeLog::Record> DischargeLog::Read(const QString &path)
{
    QVector<Record> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const qint64 size = file.size();
    if (size > TailBytes)
        file.seek(size - TailBytes);
    // With a tail, everything up to the first line end is dropped, even when the cut happened to
    // fall exactly between two lines. Without any line end indexOf gives -1, and the text is kept
    // from 0.
    QByteArray text = file.readAll();
    // A tail starts inside a line: from the first whole one.
    if (size > TailBytes)
        text = text.mid(text.indexOf('\n') + 1);
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<Record> record = Record::FromJson(line))
            records.append(*record);
    }
    return records;
}

void DischargeLog::load()
{
    // The worker gets a copy of the path and does not touch the object, which may be destroyed
    // while the file is read. The guarded pointer is tested only once the call runs in the
    // application's thread; if the object is gone by then, the records are dropped.
    const QPointer<DischargeLog> self(this);
    const QString path = m_path;
    (void)QtConcurrent::run([self, path] {
        const QVector<Record> records = Read(path);
        QMetaObject::invokeMethod(qApp, [self, records] {
            if (self)
                emit self->loaded(records);
        });
    });
}
