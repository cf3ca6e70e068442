#include "modbus/KeyUtils.h"

#include "modbus/RegisterMap.h"

namespace {

struct GroupRange
{
    unsigned long group;
    unsigned long last;
};

// Each group's keys run from group + 1 to its last key without gaps.
const GroupRange Groups[] = {
    {Keys::PingGroup, Keys::Ping},
    {Keys::CoreGroup, Keys::BackupTime},
    {Keys::InformationGroup, Keys::MonitorAlarm},
    {Keys::SystemSettingsGroup, Keys::MaxChargeCurrent},
    {Keys::ModeSettingsGroup, Keys::UserSettings},
    {Keys::SingleGroup, Keys::RectifierTimeLimit},
    {Keys::CommandGroup, Keys::ClearLogs},
};

} // namespace

QString KeyUtils::keyName(unsigned long key)
{
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    return entry ? QString::fromLatin1(entry->name) : QStringLiteral("Unknown");
}

QString KeyUtils::unitOf(unsigned long key)
{
    const RegisterMap::Entry *entry = RegisterMap::Find(key);
    return entry ? QString::fromLatin1(entry->unit) : QString();
}

QVector<int> KeyUtils::groupKeys(unsigned long group)
{
    QVector<int> keys;
    for (const GroupRange &range : Groups) {
        if (range.group != group)
            continue;
        for (unsigned long key = group + 1; key <= range.last; ++key)
            keys.append(int(key));
    }
    return keys;
}

QVector<int> KeyUtils::keyGroups()
{
    return {int(Keys::PingGroup), int(Keys::CoreGroup), int(Keys::InformationGroup),
            int(Keys::SystemSettingsGroup), int(Keys::ModeSettingsGroup), int(Keys::SingleGroup)};
}

QVector<int> KeyUtils::expandKey(unsigned long number)
{
    if (number == 0)
        return {};
    if ((number & 0xFF) != 0)
        return {int(number)};
    return groupKeys(number);
}
