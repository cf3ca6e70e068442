#include "nut/NutUserList.h"

#include "util/PasswordDigest.h"

#include <QRegularExpression>

#include <algorithm>

bool NutUserList::IsValidName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

int NutUserList::digestIterations() const
{
    int iterations = 0;
    for (const User &user : m_users)
        iterations = std::max(iterations, PasswordDigest::IterationsOf(user.digest));
    return iterations > 0 ? iterations : PasswordDigest::Iterations;
}

bool NutUserList::mayRun(const QString &name, const QString &command) const
{
    const auto found = m_users.constFind(name);
    if (found == m_users.constEnd())
        return false;
    return found->allInstantCommands || found->instantCommands.contains(command);
}
