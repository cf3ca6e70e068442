#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// Something about a device worth telling the operator at once, wherever they are.
struct Alert
{
    enum class Severity { Info, Warning, Critical };

    // A short machine-readable name, e.g. "mains-lost", for scripts.
    QString event;
    Severity severity = Severity::Info;
    int address = 0;
    QString deviceName;
    // What happened, naming the device: "Server room (address 3): mains lost".
    QString message;
    QDateTime time;

    static QString severityName(Severity severity);
};

Q_DECLARE_METATYPE(Alert)
