#include "util/IniSettings.h"

#include "util/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file holds password digests: made readable by its owner only, before QSettings first writes it (its
// atomic writes keep the mode of the file they replace).
QString privately(const QString &path)
{
    if (QFileInfo(path).absoluteDir().exists())
        PrivateFile::Ensure(path, PrivateFile::OwnerOnly);
    return path;
}

} // namespace

IniSettings::IniSettings(const QString &location, const QString &file)
    : QSettings(privately(QStringLiteral("%1/%2").arg(location, file)), QSettings::IniFormat)
    , m_location(location)
{
}

IniSettings::IniSettings(const QString &path)
    : QSettings(privately(path), QSettings::IniFormat)
    , m_location(path)
{
}

bool IniSettings::CanRead(const QString &path, QString *reason)
{
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = tr("it cannot be opened: %1").arg(file.errorString());
        return false;
    }
    file.close();
    QSettings probe(path, QSettings::IniFormat);
    // The file is read on the first look at its contents; only then is its status known.
    probe.allKeys();
    if (probe.status() != QSettings::NoError) {
        *reason = tr("it is not a settings file in the INI format");
        return false;
    }
    return true;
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

QString IniSettings::rawValue(const QString &group, const QString &key) const
{
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString section = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    QString found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == section;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The last line of the key wins, as it does for QSettings.
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            found = line.mid(equals + 1).trimmed();
    }
    return found;
}
