#pragma once

#include "MirroxCoreGlobal.h"

#include <QObject>
#include <QString>

class IniSettings;

enum class AccessLevel : unsigned char { User = 0, Master = 1, Servicer = 2 };

// The access-level vocabulary and the password check guarding the raised levels.
class MIRROXCORE_EXPORT AccessUtils : public QObject
{
    Q_OBJECT

public:
    // Stored digests (or hand-written clear text) of the raised levels' passwords; empty: level locked.
    static QString MasterPassword;
    static QString ServicerPassword;

    static bool IsMasterOrHigher(AccessLevel level);
    static bool IsMasterOrHigher(unsigned char level);
    static bool IsServicer(AccessLevel level);
    static bool IsServicer(unsigned char level);
    static QString ToString(AccessLevel level);
    static QString ToString(unsigned char level);
    static bool PasswordAccept(AccessLevel level, const QString &password);

    // Reads both passwords from the "Access" group, replacing clear text found there by its digest.
    static void LoadPasswords(IniSettings &settings);
    // Stores the digest of a new password for Master or Servicer; false when nothing could be stored.
    // Reads them again, for a password set by another process; an empty entry keeps the one known.
    static void ReloadPasswords(IniSettings &settings);
    static bool StorePassword(IniSettings &settings, AccessLevel level, const QString &password);
};
