#include "util/AccessUtils.h"

#include "util/IniSettings.h"
#include "util/PasswordDigest.h"

namespace {

const QString AccessGroup = QStringLiteral("Access");
const QString MasterKey = QStringLiteral("MasterPassword");
const QString ServicerKey = QStringLiteral("ServicerPassword");

QString loadPassword(IniSettings &settings, const QString &key)
{
    QString stored = settings.getValue(AccessGroup, key, QString()).toString();
    if (!stored.isEmpty() && !PasswordDigest::IsDigest(stored)) {
        stored = PasswordDigest::Create(stored);
        settings.setValue(AccessGroup, key, stored);
    }
    return stored;
}

} // namespace

QString AccessUtils::MasterPassword;
QString AccessUtils::ServicerPassword;

bool AccessUtils::IsMasterOrHigher(AccessLevel level)
{
    return level == AccessLevel::Master || level == AccessLevel::Servicer;
}

bool AccessUtils::IsMasterOrHigher(unsigned char level)
{
    return IsMasterOrHigher(static_cast<AccessLevel>(level));
}

bool AccessUtils::IsServicer(AccessLevel level)
{
    return level == AccessLevel::Servicer;
}

bool AccessUtils::IsServicer(unsigned char level)
{
    return IsServicer(static_cast<AccessLevel>(level));
}

QString AccessUtils::ToString(AccessLevel level)
{
    switch (level) {
    case AccessLevel::User:
        return tr("User");
    case AccessLevel::Master:
        return tr("Master");
    case AccessLevel::Servicer:
        return tr("Servicer");
    }
    return tr("Unknown");
}

QString AccessUtils::ToString(unsigned char level)
{
    return ToString(static_cast<AccessLevel>(level));
}

bool AccessUtils::PasswordAccept(AccessLevel level, const QString &password)
{
    switch (level) {
    case AccessLevel::User:
        return true;
    case AccessLevel::Master:
        return PasswordDigest::Matches(MasterPassword, password);
    case AccessLevel::Servicer:
        return PasswordDigest::Matches(ServicerPassword, password);
    }
    return false;
}

void AccessUtils::LoadPasswords(IniSettings &settings)
{
    MasterPassword = loadPassword(settings, MasterKey);
    ServicerPassword = loadPassword(settings, ServicerKey);
    settings.sync();
}

void AccessUtils::ReloadPasswords(IniSettings &settings)
{
    // Only what the file holds now replaces a password: one removed from the file does not open a level.
    const QString master = loadPassword(settings, MasterKey);
    const QString servicer = loadPassword(settings, ServicerKey);
    if (!master.isEmpty())
        MasterPassword = master;
    if (!servicer.isEmpty())
        ServicerPassword = servicer;
    settings.sync();
}

bool AccessUtils::StorePassword(IniSettings &settings, AccessLevel level, const QString &password)
{
    if (password.isEmpty() || level == AccessLevel::User)
        return false;
    const bool master = level == AccessLevel::Master;
    if (!master && level != AccessLevel::Servicer)
        return false;
    const QString digest = PasswordDigest::Create(password);
    settings.setValue(AccessGroup, master ? MasterKey : ServicerKey, digest);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    (master ? MasterPassword : ServicerPassword) = digest;
    return true;
}
