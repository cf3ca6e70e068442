/*
 * Reads the users of the Network UPS Tools server from the settings file and stores their
 * passwords as digests. Load lists the names found under "Users" and then reads each user's values
 * by full key; a bad name or an absent password drops the user with a warning. Load also writes: a
 * password found in clear text is replaced in the settings by its digest.
 */
#include "nut/NutUserSettings.h"

#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

namespace {

const QString Group = QStringLiteral("NutServer");

// Gives keys such as "Users/ops/Password". Names are checked with IsValidName first, since a slash
// in one would lead into another group.
QString userKey(const QString &name, const char *key)
{
    return QStringLiteral("Users/%1/%2").arg(name, QLatin1String(key));
}

QStringList listValue(const QVariant &value)
{
    // One entry reads as a string, several (comma-separated) as a list.
    QStringList items;
    // A quoted entry with commas arrives as one string and is split here too. An absent value
    // becomes one empty item, which is dropped below, so the list is empty.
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

NutUserList NutUserSettings::Load(IniSettings &settings, QStringList *warnings)
{
    NutUserList users;
    settings.beginGroup(Group);
    settings.beginGroup(QStringLiteral("Users"));
    const QStringList names = settings.childGroups();
    // Both groups are closed again before the values are read, because getValue is given the group
    // itself.
    settings.endGroup();
    settings.endGroup();

    for (const QString &name : names) {
        if (!NutUserList::IsValidName(name)) {
            *warnings << tr("Network UPS Tools user \"%1\" left out: a name is letters, digits, dots, "
                            "dashes and underscores.")
                             .arg(name);
            continue;
        }
        NutUserList::User user;
        user.digest = settings.getValue(Group, userKey(name, "Password")).toString();
        if (user.digest.isEmpty()) {
            *warnings << tr("Network UPS Tools user \"%1\" left out: no password.").arg(name);
            continue;
        }
        if (!PasswordDigest::IsDigest(user.digest)) {
            // Written by hand: only its digest stays in the file.
            user.digest = PasswordDigest::Create(user.digest);
            settings.setValue(Group, userKey(name, "Password"), user.digest);
        }
        // The older words master and slave count as primary and secondary, in any letter case.
        // With another word, or none, the user stays in the list with the role a new User starts
        // with.
        const QString role = settings.getValue(Group, userKey(name, "Upsmon")).toString().trimmed().toLower();
        if (role == QLatin1String("primary") || role == QLatin1String("master")) {
            user.role = NutUserList::Role::Primary;
        } else if (role == QLatin1String("secondary") || role == QLatin1String("slave")) {
            user.role = NutUserList::Role::Secondary;
        } else if (!role.isEmpty()) {
            *warnings << tr("Network UPS Tools user \"%1\": Upsmon is primary or secondary, not \"%2\"; the "
                            "user may not log in.")
                             .arg(name, role);
        }
        const QStringList commands = listValue(settings.getValue(Group, userKey(name, "InstantCommands")));
        // "all" anywhere in the list outweighs the other entries, which are then not stored.
        user.allInstantCommands = commands.contains(QStringLiteral("all"), Qt::CaseInsensitive);
        if (!user.allInstantCommands)
            user.instantCommands = commands;
        users.insert(name, user);
    }
    return users;
}

bool NutUserSettings::StorePassword(IniSettings &settings, const QString &name, const QString &password)
{
    if (!NutUserList::IsValidName(name) || password.isEmpty())
        return false;
    const QString digest = PasswordDigest::Create(password);
    settings.setValue(Group, userKey(name, "Password"), digest);
    // Only after sync does the status tell whether the file could be written. The digest is then
    // read back and compared before success is reported.
    settings.sync();
    return settings.status() == QSettings::NoError
           && settings.getValue(Group, userKey(name, "Password")).toString() == digest;
}
