#include "monitor/SiteBuses.h"

#include "modbus/BusAddress.h"
#include "util/IniSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SiteBuses", text);
}

const QString Group = QStringLiteral("Buses");

QStringList busKeys(const QString &settingsFile)
{
    if (!QFileInfo(settingsFile).isFile())
        return {};
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(Group);
    return file.childKeys();
}

} // namespace

bool SiteBuses::IsName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
    return name.size() <= MaxNameLength && form.match(name).hasMatch();
}

bool SiteBuses::Parse(const QString &text, Bus *bus, QString *error)
{
    const int equals = text.indexOf(QLatin1Char('='));
    const QString name = text.left(equals).trimmed();
    if (equals < 0 || !IsName(name)) {
        *error = tr("Bus \"%1\": write it as NAME=PORT[,BAUD], the name up to %2 letters, digits, \"_\" and \"-\".")
                     .arg(text)
                     .arg(MaxNameLength);
        return false;
    }
    QString port = text.mid(equals + 1).trimmed();
    int baudRate = 9600;
    const int comma = port.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool number = false;
        baudRate = port.mid(comma + 1).trimmed().toInt(&number);
        if (!number || baudRate < 50 || baudRate > 4000000) {
            *error = tr("Bus %1: baud rate \"%2\" is not a rate a serial port has.")
                         .arg(name, port.mid(comma + 1).trimmed());
            return false;
        }
        port = port.left(comma).trimmed();
    }
    const BusAddress address = BusAddress::Parse(port);
    if (port.isEmpty() || !address.isValid()) {
        *error = tr("Bus %1: %2").arg(name, port.isEmpty() ? tr("no port given.") : address.errorString());
        return false;
    }
    *bus = {name, port, baudRate};
    return true;
}

bool SiteBuses::IsSiteFile(const QString &settingsFile)
{
    return !busKeys(settingsFile).isEmpty();
}

QVector<SiteBuses::Bus> SiteBuses::Load(const QString &settingsFile, const QVector<Bus> &given, QStringList *errors)
{
    QVector<Bus> buses;
    const QStringList keys = busKeys(settingsFile);
    if (!keys.isEmpty()) {
        // As written: a port and a baud rate are separated by a comma, which QSettings would take for a list.
        const QFileInfo info(settingsFile);
        const IniSettings file(info.absolutePath(), info.fileName());
        for (const QString &key : keys) {
            Bus bus;
            QString error;
            if (Parse(key + QLatin1Char('=') + file.rawValue(Group, key), &bus, &error))
                buses << bus;
            else
                *errors << tr("In %1: %2").arg(settingsFile, error);
        }
    }
    for (const Bus &bus : given) {
        const auto same = std::find_if(buses.begin(), buses.end(), [&bus](const Bus &b) { return b.name == bus.name; });
        if (same != buses.end())
            *same = bus;
        else
            buses << bus;
    }
    if (buses.size() > MaxBuses)
        *errors << tr("%1 buses listed; a service polls at most %2.").arg(buses.size()).arg(MaxBuses);
    return buses;
}
