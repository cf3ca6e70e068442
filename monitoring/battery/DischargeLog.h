#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

// Every discharge of a unit's battery (an outage or a battery test), one record each, in a file of its own beside
// the logs ("Discharges.jsonl"): one JSON object a line, appended whole and flushed to the disk, so that a crash
// loses at most the line being written, which reading skips.
//
//   {"unit":3,"start":"2026-05-01T10:00:00Z","end":"2026-05-01T10:06:30Z","cause":"outage",
//    "load":[38,41,36],"predicted":31,"complete":true,
//    "samples":[[0,100,13.1,31],[5,99,12.9,30],...]}
//
// cause: "outage", "test" (the operator's), "scheduled-test" or "deep-test" (a calibration discharge the operator
// asked for, of tests back to back); a test's record also has "outcome" ("passed", "failed", "stopped") and
// "drop", the volts the battery fell from its last reading before the test to the lowest of the test; load: the mean percent of each phase over the
// discharge; predicted: the back-up minutes the unit told at its start; complete: false when the unit stopped
// answering before the discharge ended. samples: [seconds from the start, charge %, battery volts (one block),
// back-up minutes the unit tells], at most MaxSamples (thinned evenly when longer).
class DischargeLog : public QObject
{
    Q_OBJECT

public:
    static const QString FileName;
    static constexpr int MaxSamples = 600;
    // Only the file's tail is read: records of years are not all needed to judge a battery.
    static constexpr qint64 TailBytes = 8 * 1024 * 1024;

    enum class Cause { Outage, Test, ScheduledTest, DeepTest };
    struct Sample
    {
        double seconds = 0;
        std::optional<int> charge;
        std::optional<double> volts;
        std::optional<int> minutesLeft;
    };
    struct Record
    {
        int unit = 0;
        QDateTime start;
        QDateTime end;
        Cause cause = Cause::Outage;
        std::array<std::optional<double>, 3> load;
        std::optional<int> predicted;
        bool complete = true;
        QVector<Sample> samples;
        // Tests only: "passed", "failed", "stopped"; empty when not known.
        QString outcome;
        std::optional<double> voltageDrop;

        // Charge at the start less at the end, in percent points; unknown without both.
        std::optional<int> depth() const;
        QByteArray toJson() const;
        static std::optional<Record> FromJson(const QByteArray &line);
    };

    explicit DischargeLog(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    // Appends the record; false with the reason when the file cannot be written.
    bool append(const Record &record, QString *error);
    // Reads the file's records in a worker thread; loaded() gives them, oldest first.
    void load();
    // The same, here and now (for tools and tests).
    static QVector<Record> Read(const QString &path);

    static QString CauseName(Cause cause);
    // The cause named so; false for none.
    static bool CauseOf(const QString &name, Cause *cause);

signals:
    void loaded(const QVector<DischargeLog::Record> &records);

private:
    QString m_path;
};

Q_DECLARE_METATYPE(DischargeLog::Record)
