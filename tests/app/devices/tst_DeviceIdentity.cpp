/*
 * Checks how DeviceIdentity judges, stores and words what is entered about a unit. Check() gives
 * an empty text for a value that may be kept and otherwise a problem naming the field. The storage
 * tests go through INI files in a temporary directory, with save() and Load() working inside the
 * Devices group that the caller has opened. The other tests cover the short and long texts, the
 * option names, and the comparison that decides whether an identity has changed.
 */
#include "devices/DeviceIdentity.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Field = DeviceIdentity::Field;
// Lets Field be the type of a test data column and be read back by QFETCH.
Q_DECLARE_METATYPE(DeviceIdentity::Field)

// What the operator may enter of a unit's identity, and how it is kept.
class TstDeviceIdentity : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void keptAndRemovedInTheSettingsFile();
    void unusableStoredValuesAreLeftOut();
    void summaryAndDetails();
    void optionNames();
    void everyFieldTellsIdentitiesApart();
};

void TstDeviceIdentity::check_data()
{
    QTest::addColumn<DeviceIdentity::Field>("field");
    QTest::addColumn<QString>("value");
    // True where Check() must find no problem; an empty value counts as such, since a field may be
    // left blank.
    QTest::addColumn<bool>("kept");
    QTest::newRow("empty") << Field::Model << "" << true;
    QTest::newRow("words, digits, punctuation") << Field::Model << "PX-10/3 (rev. B), 10 kVA" << true;
    QTest::newRow("accents and quotes") << Field::Location << "Zürich \"Hall\" \\ B" << true;
    // The limit is inclusive: 64 characters pass and the 65 of the next row do not.
    QTest::newRow("64 characters") << Field::Serial << QString(64, QLatin1Char('A')) << true;
    QTest::newRow("65 characters") << Field::Serial << QString(65, QLatin1Char('A')) << false;
    // 67 characters as typed, 64 once the two spaces before and the one after are trimmed.
    QTest::newRow("spaces around are not counted") << Field::Serial << "  " + QString(64, QLatin1Char('A')) + " "
                                                   << true;
    // Control characters inside the text are refused in this row and the next two, whatever the
    // field's length.
    QTest::newRow("new line") << Field::Location << "Hall\nB" << false;
    QTest::newRow("tab") << Field::Manufacturer << "Mir\trox" << false;
    QTest::newRow("escape") << Field::Manufacturer << "Mir\x1b[31mrox" << false;
    QTest::newRow("date") << Field::BatteryDate << "2024-05-01" << true;
    // 2024 is a leap year and 2023 is not, so the calendar is checked and not just the pattern of
    // digits.
    QTest::newRow("leap day") << Field::BatteryDate << "2024-02-29" << true;
    QTest::newRow("no such day") << Field::BatteryDate << "2023-02-29" << false;
    // Only the full form with a two-digit month and day passes, and nothing may follow the day.
    QTest::newRow("one-digit month") << Field::BatteryDate << "2024-5-01" << false;
    QTest::newRow("other order") << Field::BatteryDate << "01.05.2024" << false;
    QTest::newRow("date and time") << Field::BatteryDate << "2024-05-01T10:00" << false;
}

void TstDeviceIdentity::check()
{
    QFETCH(DeviceIdentity::Field, field);
    QFETCH(QString, value);
    QFETCH(bool, kept);
    const QString problem = DeviceIdentity::Check(field, value);
    QCOMPARE(problem.isEmpty(), kept);
    if (!kept)
        QVERIFY2(problem.contains(DeviceIdentity::Label(field)), qPrintable(problem));
}

void TstDeviceIdentity::keptAndRemovedInTheSettingsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    DeviceIdentity identity;
    // The file must hold this without its outer spaces, and the loaded identity must still equal
    // this one.
    identity.setValue(Field::Manufacturer, QStringLiteral(" Mirrox "));
    // QSettings splits an unquoted INI value at its commas into a list, so this text shows that a
    // value with a comma comes back whole.
    identity.setValue(Field::Location, QStringLiteral("Hall, north"));
    identity.setValue(Field::BatteryDate, QStringLiteral("2024-05-01"));
    identity.setValue(Field::AttachedDevices, QStringLiteral("Rack B servers"));
    {
        // The block ends the life of this object, whose destructor writes the file out before it
        // is read as plain bytes below.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Devices"));
        identity.save(settings, 3);
        DeviceIdentity other;
        other.setValue(Field::Serial, QStringLiteral("S5"));
        other.save(settings, 5);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Within an INI section QSettings writes nested groups with backslashes, so this is unit 3
    // under Identity in the Devices section.
    QVERIFY2(text.contains("Identity\\3\\Manufacturer=Mirrox\n"), text.constData());
    QVERIFY2(text.contains("Identity\\3\\BatteryDate=2024-05-01\n"), text.constData());
    QVERIFY2(text.contains("Identity\\3\\AttachedDevices=Rack B servers\n"), text.constData());
    // A field without a value gets no line at all.
    QVERIFY2(!text.contains("Identity\\3\\Model"), text.constData());

    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Devices"));
    QStringList problems;
    QCOMPARE(DeviceIdentity::Load(settings, 3, &problems), identity);
    QVERIFY(problems.isEmpty());
    QVERIFY(DeviceIdentity::Load(settings, 4, &problems).isEmpty());
    // An empty identity removes the unit's entry, and only that one.
    DeviceIdentity().save(settings, 3);
    QVERIFY(DeviceIdentity::Load(settings, 3, &problems).isEmpty());
    QCOMPARE(DeviceIdentity::Load(settings, 5, &problems).value(Field::Serial), QStringLiteral("S5"));
    // Unit 5 still keeps the Identity group alive; the unit numbers are groups one level further
    // down.
    QCOMPARE(settings.childGroups(), QStringList{QStringLiteral("Identity")});
}

void TstDeviceIdentity::unusableStoredValuesAreLeftOut()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two of the three values break the rules: yesterday is no date, and 80 characters exceed the
    // 64 allowed.
    file.write("[Devices]\nIdentity\\2\\Model=PX\nIdentity\\2\\BatteryDate=yesterday\nIdentity\\2\\Serial="
               + QByteArray(80, 'x') + "\n");
    file.close();
    QSettings settings(file.fileName(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Devices"));
    QStringList problems;
    const DeviceIdentity identity = DeviceIdentity::Load(settings, 2, &problems);
    // A bad neighbour does not cost the unit its good values.
    QCOMPARE(identity.value(Field::Model), QStringLiteral("PX"));
    QVERIFY(identity.value(Field::BatteryDate).isEmpty());
    QVERIFY(identity.value(Field::Serial).isEmpty());
    // One problem for each value left out, each meant for the operator, with the unit's number in
    // front.
    QCOMPARE(problems.size(), 2);
    QVERIFY(problems.first().startsWith(QLatin1String("Device 2: ")));
}

void TstDeviceIdentity::summaryAndDetails()
{
    DeviceIdentity identity;
    QVERIFY(identity.summary().isEmpty());
    QVERIFY(identity.details().isEmpty());
    identity.setValue(Field::Model, QStringLiteral("PX-10"));
    // Parts that are not filled in leave no stray comma or label behind.
    QCOMPARE(identity.summary(), QStringLiteral("PX-10"));
    identity.setValue(Field::Manufacturer, QStringLiteral("Mirrox"));
    identity.setValue(Field::Serial, QStringLiteral("AB123"));
    identity.setValue(Field::Location, QStringLiteral("Hall"));
    QCOMPARE(identity.summary(), QStringLiteral("Mirrox PX-10, serial AB123"));
    // The limit applies to each part and not to the whole text: Mirrox has six characters and
    // becomes four plus the ellipsis, while PX-10 and AB123 have exactly five and stay whole.
    QCOMPARE(identity.summary(5), QStringLiteral("Mirr\u2026 PX-10, serial AB123"));
    // The order is fixed and not that of entry: the model was set first but comes second. The
    // location appears here though the summary leaves it out.
    QCOMPARE(identity.details(), QStringList({"Manufacturer: Mirrox", "Model: PX-10", "Serial number: AB123",
                                              "Location: Hall"}));
}

void TstDeviceIdentity::optionNames()
{
    for (Field field : DeviceIdentity::Fields()) {
        Field found = Field::Manufacturer;
        QVERIFY(DeviceIdentity::FieldOfOption(DeviceIdentity::OptionName(field), &found));
        QCOMPARE(found, field);
    }
    Field found = Field::Manufacturer;
    // The lookup wants the option's own spelling, as in battery-date, so the capitalised Model
    // finds nothing.
    QVERIFY(!DeviceIdentity::FieldOfOption(QStringLiteral("Model"), &found));
    QCOMPARE(DeviceIdentity::OptionName(Field::BatteryDate), QStringLiteral("battery-date"));
}

void TstDeviceIdentity::everyFieldTellsIdentitiesApart()
{
    // An edit of any one part is a change: the settings file is written only for a change.
    for (DeviceIdentity::Field field : DeviceIdentity::Fields()) {
        DeviceIdentity one;
        DeviceIdentity other;
        // A date is valid text for each of the fields, BatteryDate included, so one value serves
        // the whole loop.
        other.setValue(field, QStringLiteral("2024-05-01"));
        QVERIFY2(one != other, qPrintable(DeviceIdentity::Key(field)));
        one.setValue(field, QStringLiteral("2024-05-01"));
        QVERIFY(one == other);
    }
}

// Nothing here needs a window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstDeviceIdentity)
#include "tst_DeviceIdentity.moc"
