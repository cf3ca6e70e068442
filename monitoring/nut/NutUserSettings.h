#pragma once

#include "nut/NutUserList.h"

#include <QCoreApplication>

class IniSettings;

// The Network UPS Tools users as the settings file keeps them, in its "NutServer" group:
//   Users\<name>\Password         the digest written by --set-nut-password (clear text is replaced by its digest)
//   Users\<name>\Upsmon           primary or secondary
//   Users\<name>\InstantCommands  the instant commands the user may run, or all
class NutUserSettings
{
    Q_DECLARE_TR_FUNCTIONS(NutUserSettings)

public:
    // Reads the users; problems (a bad name, a bad role) are added to warnings, and such users left out.
    static NutUserList Load(IniSettings &settings, QStringList *warnings);
    // Stores the digest of a new password for the user; false when nothing could be stored.
    static bool StorePassword(IniSettings &settings, const QString &name, const QString &password);
};
