/*
 * Exercises DeviceModel, a table with a column for each unit and rows for address, name and state,
 * together with the Device objects behind the columns. Parameter values, set by hand as if read,
 * go on to the setter slots, while lamp, state text and alarms follow a UnitStatus, applied
 * directly or by way of the UnitStatusBoard. Changes to the list are stored in the settings, where
 * the tests read them back through a second settings object or a new model. The model works on raw
 * pointers to the members set up in init(), so it has to be gone before cleanup() runs.
 */
#include "async/Token.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatus.h"
#include "devices/UnitStatusBoard.h"
#include "params/TimeManager.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "widgets/WidgetBinding.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// Lets a parameter report as if its read had been answered.
void answer(MappedParameter *parameter, const QVariant &value)
{
    parameter->setValue(value);
}

// A unit answering in this controller state with these alarm words, as the status board says it.
UnitStatus answering(uint state, quint64 upsAlarms = 0, quint16 monitorAlarms = 0)
{
    UnitStatus status;
    status.link = UnitStatus::Link::Answering;
    status.fresh = true;
    status.controllerState = state;
    // Derived by UnitStatus from the state, so a test picks the output by the state alone: 4 has
    // it on, 2 and 9 have it off.
    status.outputOn = UnitStatus::IsOutputOn(state);
    // Without this flag a device ignores the alarms given here and keeps those it already had.
    status.alarmsKnown = true;
    status.alarms = UnitStatus::Alarms(upsAlarms, monitorAlarms);
    return status;
}

// Ends a read with an error, the counterpart of answer(). What becomes of the value depends on the
// parameter, and setter slots get their error call instead of a value.
void fail(MappedParameter *parameter)
{
    parameter->setErrorOccurred(-1, QStringLiteral("Expired on waiting answer from device"));
}

} // namespace

class TstDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsStoredList();
    void storedListValidated_data();
    void storedListValidated();
    void savesEveryChange();
    void renameByAddingKnownAddress();
    void lampFollowsAnswersAndAlarms();
    void stateAndFailures();
    void followsTheStatusBoard();
    void movedDeviceRefreshesItsNewColumn();
    void editingOnlyTheNameRow();
    void currentAddressAndLamps();
    void parameterLookups();
    void dispatchToSetterSlots();
    void changedParameters();
    void connectionClosedGraysLamps();
    void removedDeviceStopsDispatching();
    void identityKeptAndShown();

private:
    std::unique_ptr<DeviceModel> makeModel();

    // Declared first and so destroyed last: the settings write into this directory and must be
    // closed before it disappears. For the same reason cleanup() leaves it alone, and the next
    // init() replaces it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IniSettings> m_settings;
    std::unique_ptr<SlotManager> m_slots;
    std::unique_ptr<MessageHandler> m_messages;
    std::unique_ptr<ConnectionHub> m_hub;
};

void TstDeviceModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A new, empty directory for each test function or data row, so no device list is carried over
    // from one to the next.
    m_settings = std::make_unique<IniSettings>(m_dir->path(), QStringLiteral("config.ini"));
    m_slots = std::make_unique<SlotManager>();
    m_messages = std::make_unique<MessageHandler>();
    m_hub = std::make_unique<ConnectionHub>();
}

// Releases in the reverse order of init(). Each test's models are local to it and therefore
// already destroyed.
void TstDeviceModel::cleanup()
{
    m_hub.reset();
    m_messages.reset();
    m_slots.reset();
    m_settings.reset();
}

// Builds a model from what the settings hold at this moment, so a second call stands for a restart
// of the program. The caller owns the model; the four objects passed in stay with the test.
std::unique_ptr<DeviceModel> TstDeviceModel::makeModel()
{
    return std::make_unique<DeviceModel>(m_hub.get(), m_slots.get(), m_messages.get(), m_settings.get());
}

void TstDeviceModel::loadsStoredList()
{
    // The list alternates address and name. The 7 at the end has no name, so only two of the three
    // addresses become columns.
    m_settings->setValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector"),
                         QVariantList{1, QStringLiteral("Main"), 5, QStringLiteral("Reserve"), 7});
    auto model = makeModel();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("5"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Main"));
    QCOMPARE(model->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("Reserve"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("NoConnection"));

    // A text that is no list gives an empty model instead of an error.
    m_settings->setValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector"), QStringLiteral("not a list"));
    QCOMPARE(makeModel()->columnCount(), 0);
}

void TstDeviceModel::storedListValidated_data()
{
    // The text exactly as it stands after DeviceVector= in the file.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("devices"); // "address name" of each column
    // Whether the operator must be told, which is the case as soon as one entry is left out.
    QTest::addColumn<bool>("told");
    // 1 to 247 are the unit addresses of Modbus, so this row holds both ends of the range.
    QTest::newRow("good") << "1, A, 247, B" << QStringList{"1 A", "247 B"} << false;
    // Address 0 is the Modbus broadcast, which no single unit answers.
    QTest::newRow("broadcast") << "0, Everyone, 3, C" << QStringList{"3 C"} << true;
    QTest::newRow("not a number") << "x, Bad, 4, D" << QStringList{"4 D"} << true;
    // 256 does not fit into the one byte of a Modbus address; cut down to its low eight bits it
    // would be 0.
    QTest::newRow("aliases another unit") << "256, Alias, 5, E" << QStringList{"5 E"} << true;
    QTest::newRow("reserved") << "248, Reserved" << QStringList{} << true;
    QTest::newRow("negative") << "-2, Minus" << QStringList{} << true;
    // The first entry of an address wins and the later one is dropped, name and all.
    QTest::newRow("listed twice") << "6, First, 6, Second" << QStringList{"6 First"} << true;
    // Spaces are trimmed silently, as nothing is lost by it.
    QTest::newRow("spaces") << " 7 , Spaced" << QStringList{"7 Spaced"} << false;
    QTest::newRow("no name") << "8, Named, 9" << QStringList{"8 Named"} << true;
}

// A hand-edited device list: what is no unit address is left out and the operator told; the file stays as
// written until the list is changed.
void TstDeviceModel::storedListValidated()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, devices);
    QFETCH(bool, told);
    const QString path = m_dir->filePath(QStringLiteral("config.ini"));
    // The file is about to be written by hand, so the settings object made in init() must not be
    // open on it.
    m_settings.reset();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Devices]\nDeviceVector=" + stored.toUtf8() + "\n");
    }
    // The bytes on disk before a model has read them, kept to show at the end that loading alone
    // changes nothing.
    const QByteArray written = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    m_settings = std::make_unique<IniSettings>(m_dir->path(), QStringLiteral("config.ini"));
    {
        // Lives only inside this block, so the comparison with the file also covers what its
        // destructor might write.
        auto model = makeModel();
        QStringList found;
        for (int column = 0; column < model->columnCount(); ++column)
            found << model->index(0, column).data().toString() + QLatin1Char(' ') + model->index(1, column).data().toString();
        QCOMPARE(found, devices);
        QCOMPARE(m_messages->shownText().startsWith(QStringLiteral("Devices left out of the settings file's list: ")), told);
    }
    // Closing the settings lets pending changes reach the file before it is compared.
    m_settings.reset();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    m_settings = std::make_unique<IniSettings>(m_dir->path(), QStringLiteral("config.ini"));
}

void TstDeviceModel::savesEveryChange()
{
    auto model = makeModel();
    // Opens the file through a settings object of its own on each call instead of asking
    // m_settings, which is why sync() comes before the checks.
    const auto stored = [this] {
        IniSettings fresh(m_settings->fileName());
        return fresh.getValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector")).toList();
    };
    model->addDevice(3, QStringLiteral("A"));
    model->addDevice(4, QStringLiteral("B"));
    m_settings->sync();
    QCOMPARE(stored(), QVariantList({3, QStringLiteral("A"), 4, QStringLiteral("B")}));
    model->setData(model->index(1, 0), QStringLiteral("Alpha"));
    // Unit 3 moves from column 0 to column 1 and takes its new name along, so unit 4 is now stored
    // first.
    model->moveRight(0);
    m_settings->sync();
    QCOMPARE(stored(), QVariantList({4, QStringLiteral("B"), 3, QStringLiteral("Alpha")}));
    // Column 0 is unit 4 since the move, so unit 3 remains.
    model->removeDevice(0);
    m_settings->sync();
    QCOMPARE(stored(), QVariantList({3, QStringLiteral("Alpha")}));
    // Destroying the model must leave the stored list as it is, or the devices would be lost at
    // each exit.
    model.reset();
    QCOMPARE(stored(), QVariantList({3, QStringLiteral("Alpha")}));
}

// Addresses are unique in the model: adding one that is listed renames its device. Views see one
// changed cell in the name row and no new column.
void TstDeviceModel::renameByAddingKnownAddress()
{
    auto model = makeModel();
    model->addDevice(5, QStringLiteral("Old"));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::columnsInserted);
    model->addDevice(5, QStringLiteral("New"));
    QCOMPARE(model->columnCount(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("New"));
}

void TstDeviceModel::lampFollowsAnswersAndAlarms()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("UPS"));
    Device *device = model->device(0);
    QVERIFY(!device->isOnline());
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // The values themselves decide nothing: only the unit's status does.
    answer(device->parameters({Keys::Ping}).first(), QByteArray("\x01\x04\x02\x00\x04", 5));
    answer(device->parameters({Keys::ControllerState}).first(), 4u);
    answer(device->parameters({Keys::UpsAlarm}).first(), QVariant::fromValue<qulonglong>(quint64(1) << 40));
    QVERIFY(!device->isOnline());
    QVERIFY(!device->hasAlarm());
    QCOMPARE(changed.count(), 0);

    device->applyStatus(answering(4));
    QVERIFY(device->isOnline());
    QCOMPARE(changed.count(), 2); // the lamp, and the state under it
    QCOMPARE(changed.first().at(0).toModelIndex(), model->index(0, 0));
    // The same status again signals nothing, so repeated readings do not make views repaint.
    device->applyStatus(answering(4));
    QCOMPARE(changed.count(), 2);

    // Bits that are no alarms leave the lamp green.
    device->applyStatus(answering(4, 0x0000003F0000007FULL, 0x00FF));
    QVERIFY(!device->hasAlarm());
    QCOMPARE(changed.count(), 2);
    // Bit 40 lies outside the mask tried just before, which covered bits 0 to 6 and 32 to 37, so
    // it counts as an alarm.
    device->applyStatus(answering(4, quint64(1) << 40));
    QVERIFY(device->hasAlarm());
    QCOMPARE(changed.count(), 4); // the lamp, and the text that names it
    // Bit 0 comes on top but belongs to that mask; the device was in alarm already, so nothing is
    // signalled.
    device->applyStatus(answering(4, (quint64(1) << 40) | 1));
    QCOMPARE(changed.count(), 4);
    device->applyStatus(answering(4));
    QVERIFY(!device->hasAlarm());
    // The monitor's word alone is enough for an alarm. 0x0100 is the first bit above the 0x00FF
    // that left the lamp green.
    device->applyStatus(answering(4, 0, 0x0100));
    QVERIFY(device->hasAlarm());
    // A reading without the alarm words keeps the alarms known.
    UnitStatus withoutAlarms = answering(4);
    withoutAlarms.alarmsKnown = false;
    device->applyStatus(withoutAlarms);
    QVERIFY(device->hasAlarm());
}

void TstDeviceModel::stateAndFailures()
{
    auto model = makeModel();
    model->addDevice(2, QStringLiteral("UPS"));
    Device *device = model->device(0);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Only the low byte is the state: 0x0104 gives 4, which reads as Online.
    device->applyStatus(answering(0x0104u));
    QVERIFY(device->isOnline());
    QCOMPARE(device->status(), quint8(4));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Online"));
    QCOMPARE(changed.count(), 2); // lamp, then state
    // The text names what a red lamp shows.
    device->applyStatus(answering(4, quint64(1) << 40));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Online, alarm"));
    device->applyStatus(answering(4));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Online"));
    // Output off, or cut by the emergency switch: answering, no alarm, and still not a green lamp.
    const auto lamp = [&model] { return DeviceModel::Lamp(model->index(0, 0).data(DeviceModel::LampRole).toInt()); };
    QCOMPARE(lamp(), DeviceModel::Lamp::Normal);
    // Both states are answers from a live unit with its output off; the loop returns to state 4
    // after each, so both start from a green lamp.
    for (uint off : {2u, 9u}) {
        changed.clear();
        device->applyStatus(answering(off));
        QCOMPARE(lamp(), DeviceModel::Lamp::Alarm);
        QCOMPARE(model->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("Red lamp: output off"));
        // A red lamp is thus no proof of an alarm: hasAlarm() looks at the alarm words alone.
        QVERIFY(!device->hasAlarm());
        device->applyStatus(answering(4));
        QCOMPARE(lamp(), DeviceModel::Lamp::Normal);
        // Each time the lamp and the state text.
        QCOMPARE(changed.count(), 4);
    }
    changed.clear();

    // A failed measurement falls back to its default, a failed setting keeps its value.
    MappedParameter *voltage = device->parameters({Keys::InVoltageA}).first();
    // The reading of 231.5 gives way to 0.0 on failure, so an old measurement is not taken for a
    // current one, while the count of 32 below survives.
    answer(voltage, 231.5);
    fail(voltage);
    QCOMPARE(voltage->value(), QVariant(0.0));
    MappedParameter *count = device->parameters({Keys::BatteryCount}).first();
    answer(count, 32);
    fail(count);
    QCOMPARE(count->value(), QVariant(32));
    // Failed reads of single parameters do not take the device offline; that is left to the
    // status.
    QVERIFY(device->isOnline());

    // A status without a state (its read failed, or the unit went silent) is no connection.
    UnitStatus failed;
    // The link answers, but the status carries no state and is not marked fresh, and that is not
    // enough to be online.
    failed.link = UnitStatus::Link::Answering;
    for (const UnitStatus &status : {failed, UnitStatus{}}) {
        // Brings the device online first, so that each of the two statuses has something to take
        // away.
        device->applyStatus(answering(4));
        device->applyStatus(status);
        QVERIFY(!device->isOnline());
        QCOMPARE(device->status(), Device::NoConnection);
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("NoConnection"));
        QCOMPARE(lamp(), DeviceModel::Lamp::Offline);
    }
}

void TstDeviceModel::followsTheStatusBoard()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    // Declared after the model and before the board, so the objects are destroyed in the reverse
    // order of their dependence: board, time manager, model.
    TimeManager timeManager(m_hub.get(), model.get());
    UnitStatusBoard board(m_hub.get(), m_slots.get(), &timeManager);
    // From here on the statuses come from the board, and the test no longer applies them itself.
    model->followStatuses(&board);
    QVariantMap attributes;
    emit m_hub->connectionOpened(&attributes);
    // A device listed later starts from what the board knows.
    model->addDevice(2, QStringLiteral("B"));
    QVERIFY(!model->device(1)->isOnline());

    Device *device = model->device(0);
    MappedParameter *state = device->parameters({Keys::ControllerState}).first();
    answer(state, 2u);
    answer(device->parameters({Keys::UpsAlarm}).first(), QVariant::fromValue<qulonglong>(0));
    answer(device->parameters({Keys::MonitorAlarm}).first(), 0x0100u);
    QVERIFY(!device->isOnline()); // until the reading has ended
    // Ends the reading of unit 1: the board now forms a status from the values answered above.
    // State 2 has the output off, and 0x0100 is an alarm.
    board.takeReading(1);
    QVERIFY(device->isOnline());
    QVERIFY(device->isOutputOff());
    QVERIFY(device->hasAlarm());
    // A reading of unit 1 says nothing about unit 2.
    QVERIFY(!model->device(1)->isOnline());

    // With the state unread the next status has none, so the unit goes offline until a later
    // reading brings the state again.
    fail(state);
    board.takeReading(1);
    QVERIFY(!device->isOnline());
    answer(state, 4u);
    board.takeReading(1);
    QVERIFY(device->isOnline() && !device->isOutputOff());
    // The bus gone: the board says so for every unit.
    emit m_hub->disconnected();
    QVERIFY(!device->isOnline());
}

void TstDeviceModel::movedDeviceRefreshesItsNewColumn()
{
    auto model = makeModel();
    for (int address : {1, 2, 3})
        model->addDevice(address, QStringLiteral("D%1").arg(address));
    // The order 1, 2, 3 becomes 1, 3, 2.
    model->moveLeft(2);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("3"));
    // Watched only from here, so that signals of the move itself are not counted.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    // Column 1 now holds unit 3. The signal must name that column and not column 2, where the unit
    // was added.
    model->device(1)->applyStatus(answering(4));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.first().at(0).toModelIndex(), model->index(0, 1));
    // Swaps columns 0 and 1, which gives 3, 1, 2.
    model->moveRight(0);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("3"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
}

void TstDeviceModel::editingOnlyTheNameRow()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("UPS"));
    QVERIFY(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(model->flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
    // The refusal sits in setData() too, so code that does not ask flags() first cannot change an
    // address or a state either.
    QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("9")));
    QVERIFY(!model->setData(model->index(2, 0), QStringLiteral("x")));
    // Row 1 is editable, but a name is taken only under the edit role, the default of setData().
    QVERIFY(!model->setData(model->index(1, 0), QStringLiteral("x"), Qt::DisplayRole));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("UPS"));
    QVERIFY(model->setData(model->index(1, 0), QStringLiteral("Server room")));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Server room"));
    // The lamp belongs to the address row; other rows give an invalid value for its role.
    QVERIFY(!model->index(1, 0).data(DeviceModel::LampRole).isValid());
    QCOMPARE(model->index(0, 0).data(DeviceModel::LampRole), QVariant(int(DeviceModel::Lamp::Offline)));
}

void TstDeviceModel::currentAddressAndLamps()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->addDevice(2, QStringLiteral("B"));
    QVariantMap attributes;
    emit m_hub->connectionOpened(&attributes);
    for (int column : {0, 1})
        model->device(column)->applyStatus(answering(4));

    const auto lamp = [&model](int column) {
        return DeviceModel::Lamp(model->index(0, column).data(DeviceModel::LampRole).toInt());
    };
    QCOMPARE(lamp(0), DeviceModel::Lamp::Normal);
    // Another device selected while connected: lamps stay.
    model->setCurrentAddress(2);
    QVERIFY(model->device(0)->isOnline());
    // No device selected: the lamps still follow the devices' answers, and selecting again changes nothing.
    QSignalSpy none(model.get(), &DeviceModel::noCurrentAddress);
    // -1 stands for no device selected; noCurrentAddress tells listeners of it.
    model->setCurrentAddress(-1);
    QCOMPARE(none.count(), 1);
    QVERIFY(model->device(0)->isOnline() && model->device(1)->isOnline());
    model->setCurrentAddress(1);
    QVERIFY(model->device(0)->isOnline());
    // Closing the connection grays them.
    emit m_hub->connectionClosed();
    QVERIFY(!model->device(0)->isOnline() && !model->device(1)->isOnline());
    QCOMPARE(lamp(1), DeviceModel::Lamp::Offline);
    // Closing the connection grays the lamps but leaves unit 1 selected.
    QVERIFY(model->currentParameters({Keys::Ping}).size() == 1);
    // An address that is not listed is no current device.
    model->setCurrentAddress(9);
    QCOMPARE(model->currentAddress(), -1);
    // The unlisted address 9 is turned into -1 and announced the same way as a deselection.
    QCOMPARE(none.count(), 2);
    QVERIFY(model->currentParameters({Keys::Ping}).isEmpty());
    // Edits are collected for the current device, so without one there is nothing to collect.
    QVERIFY(model->changedParameters({Keys::SystemSettingsGroup}).isEmpty());
}

void TstDeviceModel::parameterLookups()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->addDevice(2, QStringLiteral("B"));
    QCOMPARE(model->currentAddress(), -1);
    QVERIFY(model->currentParameters({Keys::Ping}).isEmpty());
    model->setCurrentAddress(1);
    // A group key stands for all parameters of its group, here five. The device asked for need not
    // be the current one.
    QCOMPARE(model->deviceParameters(2, {Keys::InformationGroup}).size(), 5);
    QCOMPARE(model->deviceParameters(2, {Keys::UpsState}).first()->address(), 2);
    // The type is fixed before the first answer, so a reader can rely on 64 bits from the start.
    QCOMPARE(model->deviceParameters(2, {Keys::UpsState}).first()->value().userType(), int(QMetaType::ULongLong));
    QVERIFY(model->deviceParameters(3, {Keys::UpsState}).isEmpty());
    // Groups and single keys may be mixed: 14 from the core group and one for Ping.
    QCOMPARE(model->currentParameters({Keys::CoreGroup, Keys::Ping}).size(), 15);
    // Keys without a readable parameter are passed over without an error.
    QCOMPARE(model->currentParameters({0, Keys::CommandGroup}).size(), 0);
    const QVector<MappedParameter *> all = model->allParameters({Keys::Ping});
    // One Ping from each device, in the order of the columns.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1)->address(), 2);
    // Every readable key of the map has a parameter: 1 + 14 + 5 + 11 + 9 + 5.
    QCOMPARE(model->deviceParameters(1, {0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000}).size(), 45);
    QVERIFY(model->deviceParameters(1, {Keys::MonitorAlarm}).first()->supressErrorMessage());
}

void TstDeviceModel::dispatchToSetterSlots()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->addDevice(2, QStringLiteral("B"));
    QStringList calls;
    // Called only for the unit that is current when the answer arrives; the two slots registered
    // below hear every unit.
    m_slots->registerSetterSlot(Keys::InVoltageA, RegisterType::CurrentDevice,
                                [&](int address, const QVariant &v) { calls << QStringLiteral("current %1 %2").arg(address).arg(v.toDouble()); },
                                [&](int address) { calls << QStringLiteral("current error %1").arg(address); });
    m_slots->registerSetterSlot(Keys::InVoltageA, RegisterType::AnyDevice,
                                [&](int address, const QVariant &v) { calls << QStringLiteral("any %1 %2").arg(address).arg(v.toDouble()); });
    // The setter may be left empty for a slot that only wants to hear of errors.
    m_slots->registerSetterSlot(Keys::InVoltageA, RegisterType::AnyDevice, {},
                                [&](int address) { calls << QStringLiteral("any error %1").arg(address); });
    model->setCurrentAddress(1);
    answer(model->deviceParameters(1, {Keys::InVoltageA}).first(), 230.5);
    answer(model->deviceParameters(2, {Keys::InVoltageA}).first(), 229.5);
    // The voltage falls back to its default here, yet no slot is called with that value: the
    // expected list has only the error.
    fail(model->deviceParameters(2, {Keys::InVoltageA}).first());
    fail(model->deviceParameters(1, {Keys::InVoltageA}).first());
    // Unit 2 reaches the AnyDevice slots alone. For unit 1 the slots run in the order they were
    // registered, the current one first.
    QCOMPARE(calls, QStringList({"current 1 230.5", "any 1 230.5", "any 2 229.5", "any error 2", "current error 1",
                                 "any error 1"}));
}

void TstDeviceModel::changedParameters()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->setCurrentAddress(1);
    QSpinBox count;
    count.setRange(1, 100);
    QSpinBox unmapped;
    WidgetBinding binding(m_slots.get());
    binding.connectDefault(Keys::BatteryCount, RegisterType::CurrentDevice, &count);
    // The device has no parameter for 0x80C, so this widget shows what happens to an edit that
    // cannot be sent.
    binding.connectDefault(0x80C, RegisterType::CurrentDevice, &unmapped);
    QVERIFY(model->changedParameters({Keys::SystemSettingsGroup}).isEmpty());
    // What the device holds: an edit is a difference from it.
    answer(model->deviceParameters(1, {Keys::BatteryCount}).first(), 32);
    // No answer can deliver a value for this key, so its slots are called directly with unit 1 and
    // the value 5.
    for (SetterSlot *slot : m_slots->setterSlotList(0x80C))
        slot->setter()(1, 5);

    count.setValue(40);
    // Setting a value from code does not emit this signal as a user's edit would, and the binding
    // takes the edit from it.
    emit count.editingFinished();
    unmapped.setValue(6);
    emit unmapped.editingFinished();
    // Collecting has side effects: the widget's 40 is put into the parameter in place of the 32
    // answered, and the widget loses its mark. A second call therefore does not give the same
    // result.
    const QVector<MappedParameter *> changed = model->changedParameters({Keys::SystemSettingsGroup, 0x80C});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first()->key(), Keys::BatteryCount);
    QCOMPARE(changed.first()->value(), QVariant(40));
    QVERIFY(!m_slots->getterSlot(Keys::BatteryCount)->isChanged());
    QCOMPARE(count.styleSheet(), QStringLiteral("color: black; background: #FFFFFF"));
    // No parameter for that key: its widget keeps the mark.
    QVERIFY(m_slots->getterSlot(0x80C)->isChanged());
    QCOMPARE(unmapped.styleSheet(), QStringLiteral("color: red"));
}

void TstDeviceModel::connectionClosedGraysLamps()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->device(0)->applyStatus(answering(4, quint64(1) << 40));
    // No board is attached in this test, so the model itself reacts to the hub.
    emit m_hub->connectionClosed();
    QVERIFY(!model->device(0)->isOnline());
    QCOMPARE(model->device(0)->status(), Device::NoConnection);
    QVERIFY(model->device(0)->hasAlarm()); // the alarm words stay
}

void TstDeviceModel::removedDeviceStopsDispatching()
{
    auto model = makeModel();
    model->addDevice(1, QStringLiteral("A"));
    model->addDevice(2, QStringLiteral("B"));
    int calls = 0;
    // Hears every listed unit, so a single call would show that the removed one is still
    // connected.
    m_slots->registerSetterSlot(Keys::Ping, RegisterType::AnyDevice, [&](int, const QVariant &) { ++calls; });
    // Becomes null when the device is destroyed, which lets the test see how long it lives.
    QPointer<Device> removed = model->device(0);
    MappedParameter *ping = removed->parameters({Keys::Ping}).first();
    QSignalSpy columns(model.get(), &QAbstractItemModel::columnsRemoved);
    model->removeDevice(0);
    QCOMPARE(columns.count(), 1);
    QCOMPARE(model->columnCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2"));
    // A late answer for the removed device reaches nobody, and nothing crashes.
    answer(ping, QByteArray("x"));
    QCOMPARE(calls, 0);
    // Removal takes the device out of the list but does not destroy it on the spot, so a pointer
    // to its parameter could still be used for the late answer.
    QVERIFY(removed);
    QVERIFY(model->deviceParameters(1, {Keys::Ping}).isEmpty());
}

void TstDeviceModel::identityKeptAndShown()
{
    auto model = makeModel();
    model->addDevice(3, QStringLiteral("Lab"));
    model->addDevice(4, QStringLiteral("Hall"));
    model->setCurrentAddress(3);
    QCOMPARE(model->currentDeviceHeader(), QStringLiteral("Device: Lab (address 3)"));
    QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Lab (address 3)"));

    DeviceIdentity identity;
    identity.setValue(DeviceIdentity::Field::Manufacturer, QStringLiteral("Mirrox"));
    identity.setValue(DeviceIdentity::Field::Serial, QStringLiteral("AB123"));
    identity.setValue(DeviceIdentity::Field::BatteryDate, QStringLiteral("2024-05-01"));
    QSignalSpy changed(model.get(), &DeviceModel::identityChanged);
    QSignalSpy cells(model.get(), &QAbstractItemModel::dataChanged);
    // Reports the change once and refreshes cells too, since the tool tips contain the identity.
    // The same identity set again is no change.
    model->setIdentity(3, identity);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!cells.isEmpty());
    model->setIdentity(3, identity);
    QCOMPARE(changed.size(), 1);
    // The header takes the short summary, which leaves out the battery date; the tool tip below
    // lists every part filled in, one to a line.
    QCOMPARE(model->currentDeviceHeader(), QStringLiteral("Device: Lab (address 3) \u2014 Mirrox, serial AB123"));
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Lab (address 3)\nManufacturer: Mirrox\nSerial number: AB123\n"
                            "Batteries installed: 2024-05-01"));

    // Read back with the list; a device deleted takes its identity with it.
    model.reset();
    // A new model on the same settings, as after a restart. Unit 4 must not pick up what was
    // stored for unit 3.
    model = makeModel();
    QCOMPARE(model->deviceByAddress(3)->identity(), identity);
    QVERIFY(model->deviceByAddress(4)->identity().isEmpty());
    // Column 0 is unit 3. Its identity has to go with it, or the next device given address 3 would
    // inherit the serial number of another unit.
    model->removeDevice(0);
    model->addDevice(3, QStringLiteral("New"));
    QVERIFY(model->deviceByAddress(3)->identity().isEmpty());
    model.reset();
    // The same once more after a restart: the identity is gone from the settings and not just from
    // memory.
    QVERIFY(makeModel()->deviceByAddress(3)->identity().isEmpty());
    // A unit not listed gets nothing.
    makeModel()->setIdentity(9, identity);
    // Setting an identity does not list the unit either.
    QVERIFY(!makeModel()->deviceByAddress(9));
}

// The spin boxes need a widget application, so the guiless main would not do here.
QTEST_MAIN(TstDeviceModel)
#include "tst_DeviceModel.moc"
