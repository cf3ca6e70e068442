#include "nut/NutUserList.h"

#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString Group = QStringLiteral("NutServer");

QString userKey(const QString &name, const char *key)
{
    return QStringLiteral("Users/%1/%2").arg(name, QLatin1String(key));
}

QStringList listValue(const QVariant &value)
{
    // One entry reads as a string, several (comma-separated) as a list.
    QStringList items;
    const QStringList raw = value.type() == QVariant::StringList ? value.toStringList()
                                                                 : value.toString().split(QLatin1Char(','));
    for (const QString &item : raw) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

} // namespace

bool NutUserList::IsValidName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

void NutUserList::load(IniSettings &settings, QStringList *warnings)
{
    m_users.clear();
    settings.beginGroup(Group);
    settings.beginGroup(QStringLiteral("Users"));
    const QStringList names = settings.childGroups();
    settings.endGroup();
    settings.endGroup();

    for (const QString &name : names) {
        if (!IsValidName(name)) {
            *warnings << QCoreApplication::translate("NutUserList",
                                                     "Network UPS Tools user \"%1\" left out: a name is letters, "
                                                     "digits, dots, dashes and underscores.")
                             .arg(name);
            continue;
        }
        User user;
        user.digest = settings.getValue(Group, userKey(name, "Password")).toString();
        if (user.digest.isEmpty()) {
            *warnings << QCoreApplication::translate("NutUserList",
                                                     "Network UPS Tools user \"%1\" left out: no password.")
                             .arg(name);
            continue;
        }
        if (!PasswordDigest::IsDigest(user.digest)) {
            // Written by hand: only its digest stays in the file.
            user.digest = PasswordDigest::Create(user.digest);
            settings.setValue(Group, userKey(name, "Password"), user.digest);
        }
        const QString role = settings.getValue(Group, userKey(name, "Upsmon")).toString().trimmed().toLower();
        if (role == QLatin1String("primary") || role == QLatin1String("master")) {
            user.role = Role::Primary;
        } else if (role == QLatin1String("secondary") || role == QLatin1String("slave")) {
            user.role = Role::Secondary;
        } else if (!role.isEmpty()) {
            *warnings << QCoreApplication::translate("NutUserList",
                                                     "Network UPS Tools user \"%1\": Upsmon is primary or "
                                                     "secondary, not \"%2\"; the user may not log in.")
                             .arg(name, role);
        }
        const QStringList commands = listValue(settings.getValue(Group, userKey(name, "InstantCommands")));
        user.allInstantCommands = commands.contains(QStringLiteral("all"), Qt::CaseInsensitive);
        if (!user.allInstantCommands)
            user.instantCommands = commands;
        m_users.insert(name, user);
    }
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

bool NutUserList::StorePassword(IniSettings &settings, const QString &name, const QString &password)
{
    if (!IsValidName(name) || password.isEmpty())
        return false;
    const QString digest = PasswordDigest::Create(password);
    settings.setValue(Group, userKey(name, "Password"), digest);
    settings.sync();
    return settings.status() == QSettings::NoError
           && settings.getValue(Group, userKey(name, "Password")).toString() == digest;
}
