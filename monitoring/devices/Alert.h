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
    // The unit's name as Network UPS Tools, SNMP and the metrics know it ("ups3", "b1-ups3"); empty for the bus.
    QString unit;
    // The bus's name in a service of several buses; empty otherwise.
    QString bus;
    // What happened, naming the device: "Server room (address 3): mains lost".
    QString message;
    QDateTime time;
    // Raised while a planned battery test (the schedule's, or a deep discharge) ran on the unit.
    bool plannedTest = false;

    static QString severityName(Severity severity);
};

Q_DECLARE_METATYPE(Alert)
