#include "modbus/SerialPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

const QString SerialPorts::StableNameFolder = QStringLiteral("/dev/serial/by-id");

QStringList SerialPorts::available(const QString &stableNameFolder)
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names << port.portName();
    const QDir folder(stableNameFolder);
    const QStringList stable = folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : stable)
        names << folder.absoluteFilePath(name);
    return names;
}

QString SerialPorts::nodePath(const QString &portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

QString SerialPorts::permissionRemedy(const QString &portName)
{
    // A stable name is a link; the rights are those of the node it leads to.
    const QFileInfo node(QFileInfo(nodePath(portName)).canonicalFilePath());
    QString group = node.exists() ? node.group() : QString();
    if (group.isEmpty() || group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    return tr("Your user may not use %1: add it to the group \"%2\" (sudo usermod -aG %2 $USER), then log out "
              "and in again.")
        .arg(nodePath(portName), group);
}
