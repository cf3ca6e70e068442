#pragma once

#include "MirroxCoreGlobal.h"

#include <QObject>
#include <QRegExp>
#include <QString>

// Constants and small helpers shared by the library and the program.
class MIRROXCORE_EXPORT Utils : public QObject
{
    Q_OBJECT

public:
    static const QString BlackStyle;
    static const QString RedStyle;
    static const QString DateFormat;
    static const QString DateTimeFormat;
    static const QString TimeFormat;
    static const QString DefaultLocation;
    static const QString NeedToConnect;
    static const QString IpBlockStr;
    static const QRegExp IpAddressRegExp;
    static const int IpBlockMax;
    static const int PortMax;

    static int Flag2Index(int flag);
    static bool ValidateIpAddress(const QString &address, bool allowZero, const QString &port);
};
