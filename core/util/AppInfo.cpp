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
    // The project's version, given by the build.
    return QStringLiteral(VANTREL_VERSION);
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
