#include "util/Utils.h"

#include <QStandardPaths>
#include <QStringList>

const QString Utils::BlackStyle = QStringLiteral("color: black");
const QString Utils::RedStyle = QStringLiteral("color: red");
const QString Utils::DateFormat = QStringLiteral("dd.MM.yyyy");
const QString Utils::DateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString Utils::TimeFormat = QStringLiteral("hh:mm:ss");
const QString Utils::DefaultLocation = QStringLiteral("%1/Quorvel/Vantrel")
                                           .arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
const QString Utils::NeedToConnect = QObject::tr("You should connect before you can use this option.");
const QString Utils::IpBlockStr = QStringLiteral("([0-1]\\d|2[0-4])\\d|25[0-5]");
const QRegExp Utils::IpAddressRegExp(QStringLiteral("(%1)\\.(%1)\\.(%1)\\.(%1)").arg(Utils::IpBlockStr),
                                     Qt::CaseSensitive);
const int Utils::IpBlockMax = 255;
const int Utils::PortMax = 32768;

int Utils::Flag2Index(int flag)
{
    if (flag < 1)
        return -1;
    int index = 0;
    while (!(flag & 1)) {
        flag >>= 1;
        ++index;
    }
    return index;
}

bool Utils::ValidateIpAddress(const QString &address, bool allowZero, const QString &port)
{
    const QStringList parts = address.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 4)
        return false;
    bool anyAboveZero = false;
    for (const QString &part : parts) {
        const int value = part.toInt();
        if (value < 0 || value > IpBlockMax)
            return false;
        anyAboveZero = anyAboveZero || value > 0;
    }
    if (!allowZero && !anyAboveZero)
        return false;
    const int portNumber = port.toInt();
    return portNumber >= 1 && portNumber < PortMax;
}
