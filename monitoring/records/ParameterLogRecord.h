#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QVariant>

// One row of measurements of one device. A value; its file form is 31 bytes: time (seconds since 1970 UTC,
// little-endian), address, then thirteen big-endian 16-bit values (voltages and frequency times 10).
class ParameterLogRecord
{
    Q_DECLARE_TR_FUNCTIONS(ParameterLogRecord)

public:
    static constexpr int RecordSize = 31;
    static constexpr int ColumnCount = 15;

    ParameterLogRecord();
    static ParameterLogRecord FromBytes(const char *bytes);

    void start(const QDateTime &dateTime, quint8 address);
    bool isStarted() const { return m_started; }
    // Stores the value of one of the fourteen measurement keys; other keys are ignored.
    void setValue(unsigned long key, const QVariant &value);
    bool isComplete() const { return m_filled == 0xFFFF; }
    // Forgets the values so the record can collect the next set.
    void reset();

    QDateTime dateTime() const;
    qint64 time() const { return m_time; }
    quint8 address() const { return m_address; }
    double accVoltage() const { return m_positiveVoltage + m_negativeVoltage; }

    QString text(int column) const;
    QByteArray toByteArray() const;

    // Time and address straight from the file form, for filters over millions of rows.
    static qint64 TimeOf(const char *bytes);
    static quint8 AddressOf(const char *bytes) { return quint8(bytes[4]); }
    // text(column) of the record in file form, decoding that column only.
    static QString TextOf(const char *bytes, int column);
    // The measurement of a column (2..14) in file form, in its unit (the battery's halves together); NaN for a
    // field that holds no value and for any other column.
    static double ValueOf(const char *bytes, int column);

private:
    qint64 m_time = 946684800; // 2000-01-01 00:00:00 UTC
    bool m_utc = true;         // only the default record's time is shown in UTC
    quint8 m_address = 0;
    double m_inVoltageA = 0;
    double m_inVoltageB = 0;
    double m_inVoltageC = 0;
    double m_outVoltageA = 0;
    double m_outVoltageB = 0;
    double m_outVoltageC = 0;
    int m_outLoadA = 0;
    int m_outLoadB = 0;
    int m_outLoadC = 0;
    double m_outFrequency = 0;
    double m_positiveVoltage = 0;
    double m_negativeVoltage = 0;
    int m_chargeLevel = 0;
    int m_backupTime = 0;
    quint16 m_filled = 0;
    bool m_started = false;
};
