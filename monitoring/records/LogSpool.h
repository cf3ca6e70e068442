#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// Room kept on the disk for the records that cannot be written when the program stops (a full disk): taken
// while there is room, at start, so that writing into it at the stop needs no new space. The next start hands
// what it holds back to the logs.
//
// Layout: "VSPOOL1\n", the byte counts of the event records and of the parameter rows (32-bit little-endian
// each), then those bytes; zero counts when it holds nothing.
class LogSpool
{
    Q_DECLARE_TR_FUNCTIONS(LogSpool)

public:
    static constexpr const char *FileName = "LogSpool.bin";
    static constexpr int Capacity = 256 * 1024;
    static constexpr int HeaderSize = 16;

    struct Content
    {
        QByteArray events;
        QByteArray rows;
        bool isEmpty() const { return events.isEmpty() && rows.isEmpty(); }
    };

    explicit LogSpool(const QString &path);

    QString path() const { return m_path; }
    // Takes the room on the disk; false with errorString() when it cannot.
    bool reserve();
    // What the last stop left; empty without a spool.
    Content read() const;
    // Marks it as holding nothing, keeping its room.
    bool clear();
    // Writes as many whole records of each as fit, the events first; kept tells how many bytes of each went in.
    bool keep(const QByteArray &events, int eventSize, const QByteArray &rows, int rowSize, Content *kept);
    QString errorString() const { return m_error; }

private:
    bool write(const QByteArray &bytes);

    QString m_path;
    QString m_error;
};
