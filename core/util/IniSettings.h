#pragma once

#include "MirroxCoreGlobal.h"

#include <QSettings>
#include <QString>
#include <QVariant>

// The program's INI file, read and written group by group.
class MIRROXCORE_EXPORT IniSettings : public QSettings
{
    Q_OBJECT

public:
    // Whether a settings file can be read as one: true for a missing file; false with the reason for one that
    // cannot be opened or is not in the INI format, which the program must not write over.
    static bool CanRead(const QString &path, QString *reason);

    IniSettings(const QString &location, const QString &file);
    explicit IniSettings(const QString &path);

    using QSettings::setValue;

    QVariant getValue(const QString &group, const QString &key, const QVariant &defaultValue = {}) const;
    void setValue(const QString &group, const QString &key, const QVariant &value) const;
    // The value as written in the file, quotes, commas and backslashes left as they are (QSettings would take
    // them for its own syntax); empty when the file has no such line. For values that are command lines.
    QString rawValue(const QString &group, const QString &key) const;
    QString location() const { return m_location; }

private:
    QString m_location;
};
