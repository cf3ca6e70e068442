#pragma once

#include "MirroxCoreGlobal.h"

#include <QObject>
#include <QString>

// The program's identity and data folder.
class MIRROXCORE_EXPORT AppInfo : public QObject
{
    Q_OBJECT

public:
    static QString AppName();
    static QString Author();
    static QString ExeName();
    static QString Rights();
    static QString Version();
    static QString AppDataLocation();
    static QString AdditionalAppDataLocation();
};
