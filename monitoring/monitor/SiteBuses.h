#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The buses of a service that polls several: each named, with its own port and baud rate, its settings and logs
// in a folder of its name under the service's data folder. Listed in the settings file's group "Buses" as
// NAME=PORT[,BAUD] and on the command line with --bus NAME=PORT[,BAUD].
class SiteBuses
{
public:
    struct Bus
    {
        QString name;
        QString port;
        int baudRate = 9600;
    };

    // At most this many buses, each a worker thread and a port.
    static constexpr int MaxBuses = 64;
    static constexpr int MaxNameLength = 32;

    // A bus's name is its folder's name and the first part of its units' names ("b1-ups3"): letters, digits,
    // "_" and "-", beginning with a letter or digit.
    static bool IsName(const QString &name);
    // "NAME=PORT[,BAUD]"; false with the reason.
    static bool Parse(const QString &text, Bus *bus, QString *error);
    // The buses of the settings file, then those given (one given replaces the file's of its name). Every
    // line of the file's group that is not a bus is a sentence in errors.
    static QVector<Bus> Load(const QString &settingsFile, const QVector<Bus> &given, QStringList *errors);
    // Whether the settings file lists any bus.
    static bool IsSiteFile(const QString &settingsFile);
};
