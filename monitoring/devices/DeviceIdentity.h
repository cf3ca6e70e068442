#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class QSettings;

// What the operator knows of a unit that the bus does not tell: maker, model, serial number, where it stands,
// when its batteries went in and what it supplies. Every part is optional; nothing is made up for a part not entered.
//
// Kept in the settings file beside the device list:
//   [Devices]
//   Identity\3\Manufacturer=Mirrox
//   Identity\3\Model=PX-10
//   Identity\3\Serial=AB123
//   Identity\3\Location=Server room B
//   Identity\3\BatteryDate=2024-05-01
//   Identity\3\AttachedDevices=Rack B servers
class DeviceIdentity
{
    Q_DECLARE_TR_FUNCTIONS(DeviceIdentity)

public:
    enum class Field { Manufacturer, Model, Serial, Location, BatteryDate, AttachedDevices };
    static constexpr int MaxLength = 64;

    static QVector<Field> Fields();
    // The settings key: "Manufacturer", "Model", "Serial", "Location", "BatteryDate", "AttachedDevices".
    static QString Key(Field field);
    // The command-line name: "manufacturer", "model", "serial", "location", "battery-date", "attached-devices"; and
    // back (false when
    // there is no such field).
    static QString OptionName(Field field);
    static bool FieldOfOption(const QString &name, Field *field);
    // For the operator.
    static QString Label(Field field);
    // Why a value cannot be kept (too long, characters that are not printable, not a date as YYYY-MM-DD); empty
    // when it can. Leading and trailing spaces are dropped before.
    static QString Check(Field field, const QString &value);

    QString value(Field field) const { return m_values[int(field)]; }
    // Takes the value trimmed; an unusable one is for Check() to refuse before.
    void setValue(Field field, const QString &value) { m_values[int(field)] = value.trimmed(); }
    bool isEmpty() const;
    bool operator==(const DeviceIdentity &other) const;
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }

    // Maker, model and serial number in a few words ("Mirrox PX-10, serial AB123"); empty when none is known.
    // With partLength, a longer part is cut there with an ellipsis, for a header with little room.
    QString summary(int partLength = MaxLength) const;
    // Every part entered, one "Label: value" line each.
    QStringList details() const;

    // The identity of the unit at address from settings' current group; a value that cannot be kept is left out
    // and told in problems.
    static DeviceIdentity Load(QSettings &settings, int address, QStringList *problems);
    // Written into settings' current group; an empty identity removes the unit's entry.
    void save(QSettings &settings, int address) const;

private:
    QString m_values[6];
};
