#pragma once

#include "MirroxCoreGlobal.h"

#include <QHash>
#include <QString>
#include <QStringList>

class IniSettings;

// The users of the Network UPS Tools server and what each may do, from the settings file's "NutServer" group:
//   Users\<name>\Password         the digest written by --set-nut-password (clear text is replaced by its digest)
//   Users\<name>\Upsmon           primary or secondary: the user may LOGIN as a system powered by a unit;
//                                 a primary may also claim PRIMARY and set FSD
//   Users\<name>\InstantCommands  the instant commands the user may run, or all
class MIRROXCORE_EXPORT NutUserList
{
public:
    enum class Role { None, Secondary, Primary };

    struct User
    {
        QString digest;
        Role role = Role::None;
        QStringList instantCommands;
        bool allInstantCommands = false;
    };

    // Reads the users; problems (a bad name, a bad role) are added to warnings, and such users left out.
    void load(IniSettings &settings, QStringList *warnings);
    void insert(const QString &name, const User &user) { m_users.insert(name, user); }

    bool contains(const QString &name) const { return m_users.contains(name); }
    User user(const QString &name) const { return m_users.value(name); }
    bool mayRun(const QString &name, const QString &command) const;
    int size() const { return m_users.size(); }
    // The highest iteration count of the users' digests: what checking a password costs here at most.
    int digestIterations() const;

    static bool IsValidName(const QString &name);
    // Stores the digest of a new password for the user; false when nothing could be stored.
    static bool StorePassword(IniSettings &settings, const QString &name, const QString &password);

private:
    QHash<QString, User> m_users;
};
