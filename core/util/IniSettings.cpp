#include "util/IniSettings.h"

IniSettings::IniSettings(const QString &location, const QString &file)
    : QSettings(QStringLiteral("%1/%2").arg(location, file), QSettings::IniFormat)
    , m_location(location)
{
}

IniSettings::IniSettings(const QString &path)
    : QSettings(path, QSettings::IniFormat)
    , m_location(path)
{
}

QVariant IniSettings::getValue(const QString &group, const QString &key, const QVariant &defaultValue) const
{
    // QSettings keeps its group as state; reading leaves it as it was.
    auto *self = const_cast<IniSettings *>(this);
    self->beginGroup(group);
    const QVariant value = self->value(key, defaultValue);
    self->endGroup();
    return value;
}

void IniSettings::setValue(const QString &group, const QString &key, const QVariant &value) const
{
    auto *self = const_cast<IniSettings *>(this);
    self->beginGroup(group);
    self->QSettings::setValue(key, value);
    self->endGroup();
}
