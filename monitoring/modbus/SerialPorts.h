#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What the system offers and demands of serial ports: the names to choose from and what to do when one may
// not be opened.
class SerialPorts
{
    Q_DECLARE_TR_FUNCTIONS(SerialPorts)

public:
    // Where udev keeps names made from an adapter's serial number, which stay the same across replugging.
    static const QString StableNameFolder;

    // The ports the system lists, then the stable names found in the folder (full paths, sorted).
    static QStringList available(const QString &stableNameFolder = StableNameFolder);
    // The device node a port name stands for ("ttyUSB0" is "/dev/ttyUSB0"; paths stay as they are).
    static QString nodePath(const QString &portName);
    // What an operator refused a port can do about it: join the group that owns its device node (usually
    // "dialout") and log in again.
    static QString permissionRemedy(const QString &portName);
};
