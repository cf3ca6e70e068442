#pragma once

#include "MirroxCoreGlobal.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The users of the Network UPS Tools server and what each may do: a password digest, an upsmon role (a
// secondary may LOGIN as a system powered by a unit; a primary may also claim PRIMARY and set FSD) and the
// instant commands the user may run. Where they are kept is the program's business.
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

    void insert(const QString &name, const User &user) { m_users.insert(name, user); }

    bool contains(const QString &name) const { return m_users.contains(name); }
    User user(const QString &name) const { return m_users.value(name); }
    bool mayRun(const QString &name, const QString &command) const;
    int size() const { return m_users.size(); }
    // The highest iteration count of the users' digests: what checking a password costs here at most.
    int digestIterations() const;

    static bool IsValidName(const QString &name);

private:
    QHash<QString, User> m_users;
};
