#include "devices/DeviceIdentity.h"

#include <QDate>
#include <QRegularExpression>
#include <QSettings>

namespace {

QString groupOf(int address)
{
    return QStringLiteral("Identity/%1").arg(address);
}

} // namespace

QVector<DeviceIdentity::Field> DeviceIdentity::Fields()
{
    return {Field::Manufacturer, Field::Model, Field::Serial, Field::Location, Field::BatteryDate, Field::AttachedDevices};
}

QString DeviceIdentity::Key(Field field)
{
    switch (field) {
    case Field::Manufacturer:
        return QStringLiteral("Manufacturer");
    case Field::Model:
        return QStringLiteral("Model");
    case Field::Serial:
        return QStringLiteral("Serial");
    case Field::Location:
        return QStringLiteral("Location");
    case Field::BatteryDate:
        return QStringLiteral("BatteryDate");
    case Field::AttachedDevices:
        return QStringLiteral("AttachedDevices");
    }
    return {};
}

QString DeviceIdentity::OptionName(Field field)
{
    switch (field) {
    case Field::BatteryDate:
        return QStringLiteral("battery-date");
    case Field::AttachedDevices:
        return QStringLiteral("attached-devices");
    default:
        return Key(field).toLower();
    }
}

bool DeviceIdentity::FieldOfOption(const QString &name, Field *field)
{
    for (Field candidate : Fields()) {
        if (OptionName(candidate) == name) {
            *field = candidate;
            return true;
        }
    }
    return false;
}

QString DeviceIdentity::Label(Field field)
{
    switch (field) {
    case Field::Manufacturer:
        return tr("Manufacturer");
    case Field::Model:
        return tr("Model");
    case Field::Serial:
        return tr("Serial number");
    case Field::Location:
        return tr("Location");
    case Field::BatteryDate:
        return tr("Batteries installed");
    case Field::AttachedDevices:
        return tr("Attached devices");
    }
    return {};
}

QString DeviceIdentity::Check(Field field, const QString &value)
{
    const QString text = value.trimmed();
    if (text.size() > MaxLength)
        return tr("%1 is longer than %2 characters.").arg(Label(field)).arg(MaxLength);
    for (const QChar c : text) {
        if (!c.isPrint())
            return tr("%1 holds a character that cannot be shown.").arg(Label(field));
    }
    if (field == Field::BatteryDate && !text.isEmpty()) {
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        if (!form.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid())
            return tr("%1 \"%2\" is not a date written as YYYY-MM-DD.").arg(Label(field), text);
    }
    return {};
}

bool DeviceIdentity::isEmpty() const
{
    for (const QString &value : m_values) {
        if (!value.isEmpty())
            return false;
    }
    return true;
}

bool DeviceIdentity::operator==(const DeviceIdentity &other) const
{
    for (Field field : Fields()) {
        if (value(field) != other.value(field))
            return false;
    }
    return true;
}

QString DeviceIdentity::summary(int partLength) const
{
    const auto part = [this, partLength](Field field) {
        const QString text = value(field);
        return text.size() <= partLength ? text : text.left(qMax(1, partLength - 1)) + QChar(0x2026);
    };
    QStringList parts;
    const QString product = QStringList{part(Field::Manufacturer), part(Field::Model)}
                                .filter(QRegularExpression(QStringLiteral(".")))
                                .join(QLatin1Char(' '));
    if (!product.isEmpty())
        parts << product;
    if (!value(Field::Serial).isEmpty())
        parts << tr("serial %1").arg(part(Field::Serial));
    return parts.join(QStringLiteral(", "));
}

QStringList DeviceIdentity::details() const
{
    QStringList lines;
    for (Field field : Fields()) {
        if (!value(field).isEmpty())
            lines << tr("%1: %2").arg(Label(field), value(field));
    }
    return lines;
}

DeviceIdentity DeviceIdentity::Load(QSettings &settings, int address, QStringList *problems)
{
    DeviceIdentity identity;
    settings.beginGroup(groupOf(address));
    for (Field field : Fields()) {
        const QString text = settings.value(Key(field)).toString();
        const QString problem = Check(field, text);
        if (problem.isEmpty())
            identity.setValue(field, text);
        else if (problems)
            *problems << tr("Device %1: %2").arg(address).arg(problem);
    }
    settings.endGroup();
    return identity;
}

void DeviceIdentity::save(QSettings &settings, int address) const
{
    settings.remove(groupOf(address));
    if (isEmpty())
        return;
    settings.beginGroup(groupOf(address));
    for (Field field : Fields()) {
        if (!value(field).isEmpty())
            settings.setValue(Key(field), value(field));
    }
    settings.endGroup();
}
