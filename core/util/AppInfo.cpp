#include "util/AppInfo.h"

#include <QStandardPaths>

QString AppInfo::AppName()
{
    return tr("Vantrel");
}

QString AppInfo::Author()
{
    return tr("Quorvel");
}

QString AppInfo::ExeName()
{
    return QStringLiteral("Vantrel");
}

QString AppInfo::Rights()
{
    return tr("Copyright (C) 2024-2026 Quorvel. All rights reserved.");
}

QString AppInfo::Version()
{
    return QStringLiteral("1.0.4");
}

QString AppInfo::AppDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Quorvel/Vantrel");
}

QString AppInfo::AdditionalAppDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/../Local/Quorvel");
}
