/*
 * Checks how widgets are bound to device keys through setter, error and getter slots. The helpers
 * below play the device's part: deliver() and fail() run the registered slots as a read would,
 * take() fetches the value to write and changed() asks whether an edit is pending. A test binds a
 * widget, delivers a value, edits the widget and follows the style sheet and the changed state
 * until a confirming value arrives. Each test has its own SlotManager and WidgetBinding, so keys
 * can be reused between tests without effect on each other.
 */
#include "params/SlotManager.h"
#include "widgets/WidgetBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// These are compared as text with the widgets' style sheets, so spacing and order count. Red marks
// an unwritten edit, Black a value without one, and Error a failed read.
const QString Red = QStringLiteral("color: red");
const QString Black = QStringLiteral("color: black");
const QString Error = QStringLiteral("background: #FFDDDD");
// Spin boxes use these two after a delivery instead of Black, because they also show whether the
// device value lies within the box's range.
const QString InRange = QStringLiteral("color: black; background: #FFFFFF");
const QString OutOfRange = QStringLiteral("color: black; background: #FFDDDD");

// What the device model does with a value of the current device.
void deliver(SlotManager &slots_, unsigned long key, const QVariant &value)
{
    // Runs the setters in the order of registration, for device address 1. A key without setters
    // has an empty list, and the call does nothing.
    for (SetterSlot *slot : slots_.setterSlotList(key)) {
        if (slot->setter())
            slot->setter()(1, value);
    }
}

// Reports a failed read for address 1. Slots without an error handler are skipped.
void fail(SlotManager &slots_, unsigned long key)
{
    for (SetterSlot *slot : slots_.setterSlotList(key)) {
        if (slot->errorHandler())
            slot->errorHandler()(1);
    }
}

// The key needs a registered getter, since getterSlot() returns null for an unknown key and the
// result is used unchecked. Taking a value does not end the edit; a later delivery does.
QVariant take(SlotManager &slots_, unsigned long key)
{
    return slots_.getterSlot(key)->get(1);
}

// Has the same precondition as take(): a getter must exist for the key.
bool changed(SlotManager &slots_, unsigned long key)
{
    return slots_.getterSlot(key)->isChanged();
}

} // namespace

class TstWidgetBinding : public QObject
{
    Q_OBJECT

private slots:
    void registrationsKeepOrder();
    void nullWidgetsRegisterNothing();
    void checkBox();
    void checkBoxGroup();
    void checkBoxGroupKeepsOtherBits_data();
    void checkBoxGroupKeepsOtherBits();
    void checkBoxGroupWithNullEntry();
    void marksOnlyWhatDiffers();
    void radioGroup();
    void comboByIndex();
    void comboByItemData();
    void spinBox();
    void doubleSpinBoxHalfStep_data();
    void doubleSpinBoxHalfStep();
    void lineEdit();
    void secondBindingReplacesGetter();
};

void TstWidgetBinding::registrationsKeepOrder()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QStringList calls;
    manager.registerSetterSlot(513, RegisterType::AnyDevice,
                               [&](int address, const QVariant &v) { calls << QStringLiteral("a%1=%2").arg(address).arg(v.toInt()); });
    manager.registerSetterSlot(513, RegisterType::AnyDevice,
                               [&](int address, const QVariant &v) { calls << QStringLiteral("b%1=%2").arg(address).arg(v.toInt()); });
    const QVector<SetterSlot *> list = manager.setterSlotList(513);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->type(), RegisterType::AnyDevice);
    QCOMPARE(list.at(0)->key(), 513UL);
    // Both setters get address 1 and value 7, which gives "a1=7" before "b1=7".
    deliver(manager, 513, 7);
    QCOMPARE(calls, QStringList({QStringLiteral("a1=7"), QStringLiteral("b1=7")}));
    QVERIFY(manager.setterSlotList(514).isEmpty());

    manager.registerGetterSlot(2049, RegisterType::CurrentDevice, [](int address) { return QVariant(address * 10); });
    QVERIFY(manager.containsGetter(2049));
    // The address reaches the getter unchanged: 3 * 10 is 30.
    QCOMPARE(manager.getterSlot(2049)->get(3), QVariant(30));
    QVERIFY(manager.getterSlot(2050) == nullptr);
}

void TstWidgetBinding::nullWidgetsRegisterNothing()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    // The casts choose the overload, as a bare nullptr would not say which widget type is meant.
    // Keys 1 to 5 must end up with neither getter nor setters.
    binding.connectDefault(1, RegisterType::CurrentDevice, static_cast<QCheckBox *>(nullptr));
    binding.connectDefault(2, RegisterType::CurrentDevice, static_cast<QComboBox *>(nullptr), false);
    binding.connectDefault(3, RegisterType::CurrentDevice, static_cast<QSpinBox *>(nullptr));
    binding.connectDefault(4, RegisterType::CurrentDevice, static_cast<QDoubleSpinBox *>(nullptr));
    binding.connectDefault(5, RegisterType::CurrentDevice, static_cast<QLineEdit *>(nullptr));
    for (unsigned long key = 1; key <= 5; ++key) {
        QVERIFY(!manager.containsGetter(key));
        QVERIFY(manager.setterSlotList(key).isEmpty());
    }
}

void TstWidgetBinding::checkBox()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QCheckBox box;
    binding.connectDefault(8193, RegisterType::CurrentDevice, &box);

    // The delivery changes the check state too, but it must not count as an edit.
    deliver(manager, 8193, 1);
    QVERIFY(box.isChecked());
    QVERIFY(!changed(manager, 8193));
    QCOMPARE(box.styleSheet(), Black);

    // A click turns the delivered true into false, so the box now differs from the device.
    box.click();
    QVERIFY(changed(manager, 8193));
    QCOMPARE(box.styleSheet(), Red);

    // Taking the value to write leaves the edit; the device's confirmed value ends it.
    const QVariant value = take(manager, 8193);
    QCOMPARE(value.userType(), int(QMetaType::Bool));
    QCOMPARE(value.toBool(), false);
    QVERIFY(changed(manager, 8193));
    deliver(manager, 8193, 0);
    QVERIFY(!changed(manager, 8193));
    QCOMPARE(box.styleSheet(), Black);

    // A check box keeps its style after a failed read, unlike the combo boxes, spin boxes and line
    // edits below.
    fail(manager, 8193);
    QCOMPARE(box.styleSheet(), Black);
}

void TstWidgetBinding::checkBoxGroup()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    std::vector<std::unique_ptr<QCheckBox>> owned;
    QVector<QCheckBox *> boxes;
    // Twenty boxes exceed the 16 bits that a delivery spreads over the group, which shows where
    // that stops.
    for (int i = 0; i < 20; ++i) {
        owned.push_back(std::make_unique<QCheckBox>());
        boxes << owned.back().get();
    }
    binding.connectDefault(4105, RegisterType::CurrentDevice, boxes);

    deliver(manager, 4105, 0xFFFFFFFFu);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(boxes.at(i)->isChecked(), i < 16);
    QVERIFY(!changed(manager, 4105));
    QCOMPARE(boxes.at(3)->styleSheet(), Black);

    // The mark belongs to the single box whose bit differs; its neighbour stays black.
    boxes.at(3)->click();
    QVERIFY(changed(manager, 4105));
    QCOMPARE(boxes.at(3)->styleSheet(), Red);
    QCOMPARE(boxes.at(4)->styleSheet(), Black);

    // The bits above the group stay as the device gave them.
    const QVariant value = take(manager, 4105);
    QCOMPARE(value.userType(), int(QMetaType::UInt));
    // Box 3 clears bit 3, turning the low half into 0xFFF7. Boxes 16 to 19 are unchecked and put
    // zeros in bits 16 to 19, so the high half is 0xFFF0.
    QCOMPARE(value.toUInt(), 0xFFF0FFF7u);
    QVERIFY(changed(manager, 4105));

    // Bit 17 is 0x20000, which turns 0xFFF0FFF7 into 0xFFF2FFF7. A change made by code enters the
    // word just as a click does.
    boxes.at(17)->setChecked(true);
    QCOMPARE(take(manager, 4105).toUInt(), 0xFFF2FFF7u);

    // Nothing read from the device yet: there is no word to write.
    SlotManager empty;
    WidgetBinding emptyBinding(&empty);
    emptyBinding.connectDefault(1, RegisterType::CurrentDevice, QVector<QCheckBox *>());
    // Even an empty group registers a getter, so take() may be called; it answers with an invalid
    // QVariant.
    QVERIFY(!take(empty, 1).isValid());
}

void TstWidgetBinding::checkBoxGroupKeepsOtherBits_data()
{
    QTest::addColumn<uint>("device");
    QTest::addColumn<int>("toggled");
    QTest::addColumn<uint>("written");
    // Bit 12 is 0x1000 and the one bit missing in 0xEFFF, so toggling it gives 0xFFFF.
    QTest::newRow("0xEFFF, bit 12 toggled") << 0xEFFFu << 12 << 0xFFFFu;
    // Bit 13 adds 0x2000. Bits 0 and 15 have no box and must survive.
    QTest::newRow("0x8001, bit 13 set") << 0x8001u << 13 << 0xA001u;
    // Both boxes start checked; clearing bit 12 leaves the 0x2000 of the other one.
    QTest::newRow("0x3000, bit 12 cleared") << 0x3000u << 12 << 0x2000u;
}

void TstWidgetBinding::checkBoxGroupKeepsOtherBits()
{
    QFETCH(uint, device);
    QFETCH(int, toggled);
    QFETCH(uint, written);
    // As the settings page binds register 40026: two boxes at bits 12 and 13, nothing else.
    SlotManager manager;
    WidgetBinding binding(&manager);
    QCheckBox audio;
    QCheckBox boost;
    // The position in the vector is the bit number, so null entries fill the places below bit 12.
    QVector<QCheckBox *> boxes(14, nullptr);
    boxes[12] = &audio;
    boxes[13] = &boost;
    binding.connectDefault(4105, RegisterType::CurrentDevice, boxes);
    // Until a word has been delivered the other bits are unknown, and writing zeros for them would
    // alter settings that have no box.
    QVERIFY(!take(manager, 4105).isValid());
    deliver(manager, 4105, device);
    // The position must be 12 or 13, since the other entries are null.
    boxes.at(toggled)->click();
    QVERIFY(changed(manager, 4105));
    QCOMPARE(take(manager, 4105).toUInt(), written);
    // Another device: its word is not known until it is read, and the edit made for the first one is gone.
    manager.forgetCurrentDevice();
    QVERIFY(!take(manager, 4105).isValid());
    QVERIFY(!changed(manager, 4105));
    QCOMPARE(boxes.at(toggled)->styleSheet(), Black);
}

void TstWidgetBinding::checkBoxGroupWithNullEntry()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QCheckBox first;
    QCheckBox third;
    binding.connectDefault(4105, RegisterType::CurrentDevice, QVector<QCheckBox *>{&first, nullptr, &third});
    // 0xF2 has bits 0 and 2 clear and bit 1 set, the one whose entry is null. Checking both boxes
    // adds 1 and 4, giving 0xF7 with bit 1 kept.
    deliver(manager, 4105, 0xF2);
    QVERIFY(!first.isChecked());
    QVERIFY(!third.isChecked());
    first.setChecked(true);
    third.setChecked(true);
    QCOMPARE(take(manager, 4105).toUInt(), 0xF7u);
    // The value 4 has just bit 2 set, so it must reach the third box despite the gap before it.
    deliver(manager, 4105, 4);
    QVERIFY(!first.isChecked());
    QVERIFY(third.isChecked());
}

void TstWidgetBinding::radioGroup()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QWidget group;
    QVector<QRadioButton *> buttons;
    for (int i = 0; i < 4; ++i)
        buttons << new QRadioButton(&group);
    binding.connectDefault(4097, RegisterType::CurrentDevice, buttons);

    // With no button checked the getter answers 4, the size of the group, which is no valid
    // position among 0 to 3.
    QCOMPARE(take(manager, 4097), QVariant(4));
    buttons.at(1)->click();
    QVERIFY(changed(manager, 4097));
    // The group holds one value, so an edit marks its buttons together, not just the clicked one.
    for (QRadioButton *button : buttons)
        QCOMPARE(button->styleSheet(), Red);
    QCOMPARE(take(manager, 4097), QVariant(1));
    QVERIFY(changed(manager, 4097));

    deliver(manager, 4097, 2);
    QVERIFY(buttons.at(2)->isChecked());
    QVERIFY(!changed(manager, 4097));
    for (QRadioButton *button : buttons)
        QCOMPARE(button->styleSheet(), Black);

    // A position the group does not have leaves it as it is.
    deliver(manager, 4097, 9);
    QVERIFY(buttons.at(2)->isChecked());
    deliver(manager, 4097, -1);
    QVERIFY(buttons.at(2)->isChecked());
}

void TstWidgetBinding::comboByIndex()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QComboBox box;
    box.addItems({QStringLiteral("Single"), QStringLiteral("Primary"), QStringLiteral("Secondary")});
    // With false the value is the item's position; with true, as in the next test, it is the
    // item's data.
    binding.connectDefault(4097, RegisterType::CurrentDevice, &box, false);

    deliver(manager, 4097, 2);
    QCOMPARE(box.currentIndex(), 2);
    QVERIFY(!changed(manager, 4097));
    QCOMPARE(box.styleSheet(), Black);

    // Setting the index from code counts as an edit here, whereas the same change made by a
    // delivery does not.
    box.setCurrentIndex(1);
    QVERIFY(changed(manager, 4097));
    QCOMPARE(box.styleSheet(), Red);
    QCOMPARE(take(manager, 4097), QVariant(1));
    QCOMPARE(box.styleSheet(), Red);

    // A read failing while the edit is unwritten keeps it visible on the error background.
    fail(manager, 4097);
    QCOMPARE(box.styleSheet(), QStringLiteral("color: red; background: #FFDDDD"));
    QVERIFY(changed(manager, 4097));
    // Confirms the value that was edited in, which ends the edit. The next failure then shows the
    // error background without the red text.
    deliver(manager, 4097, 1);
    QVERIFY(!changed(manager, 4097));
    fail(manager, 4097);
    QCOMPARE(box.styleSheet(), Error);
}

void TstWidgetBinding::comboByItemData()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QComboBox box;
    box.addItem(QStringLiteral("off"), 0);
    box.addItem(QStringLiteral("50 Hz"), 50);
    box.addItem(QStringLiteral("60 Hz"), 60);
    binding.connectDefault(2050, RegisterType::CurrentDevice, &box, true);

    // The value 60 is the data of the third item, so index 2 is selected and the getter gives 60
    // back, not 2.
    deliver(manager, 2050, 60);
    QCOMPARE(box.currentIndex(), 2);
    QCOMPARE(take(manager, 2050), QVariant(60));
    // A value the list does not have is shown as it is, in an item of its own that goes with the next value.
    deliver(manager, 2050, 55);
    QCOMPARE(box.currentText(), QStringLiteral("55"));
    QCOMPARE(take(manager, 2050), QVariant(55));
    QVERIFY(!changed(manager, 2050));
    deliver(manager, 2050, 50);
    // Back to three items: the one added for 55 is gone.
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.currentIndex(), 1);

    // A failed read empties the box rather than leaving the last value.
    fail(manager, 2050);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.styleSheet(), Error);
    QVERIFY(!changed(manager, 2050));

    QComboBox modes;
    modes.addItems({QStringLiteral("Single"), QStringLiteral("Primary")});
    binding.connectDefault(4097, RegisterType::CurrentDevice, &modes, false);
    // By position the same applies: 7 is beyond the two items and appears as text.
    deliver(manager, 4097, 7);
    QCOMPARE(modes.currentText(), QStringLiteral("7"));
}

void TstWidgetBinding::spinBox()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QSpinBox box;
    box.setRange(1, 10);
    binding.connectDefault(2052, RegisterType::CurrentDevice, &box);
    QCOMPARE(box.toolTip(), QStringLiteral("Range [1, 10]"));

    // The box can show at most 10, so it clamps 12. The tooltip keeps the real device value for
    // the operator.
    deliver(manager, 2052, 12);
    QCOMPARE(box.value(), 10);
    QCOMPARE(box.styleSheet(), OutOfRange);
    QCOMPARE(box.toolTip(), QStringLiteral("Value 12 is out of range [1, 10]"));

    deliver(manager, 2052, 10);
    QCOMPARE(box.styleSheet(), InRange);
    QCOMPARE(box.toolTip(), QStringLiteral("Range [1, 10]"));

    // The key changes 10 to 9, but the edit counts only when editing is finished, which Return
    // signals.
    QTest::keyClick(&box, Qt::Key_Down);
    QVERIFY(!changed(manager, 2052));
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(changed(manager, 2052));
    QCOMPARE(box.styleSheet(), Red);
    QCOMPARE(take(manager, 2052), QVariant(9));
    QVERIFY(changed(manager, 2052));
    deliver(manager, 2052, 9);
    QVERIFY(!changed(manager, 2052));
    // The confirmed 9 lies in the range, so the box returns to the in-range style and not to plain
    // Black.
    QCOMPARE(box.styleSheet(), InRange);

    fail(manager, 2052);
    QCOMPARE(box.styleSheet(), Error);
}

void TstWidgetBinding::doubleSpinBoxHalfStep_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("tooltip");
    // With one decimal the step is 0.1 and half of it 0.05. 60.04 is 0.04 above the maximum and
    // still counts as inside.
    QTest::newRow("60.04 within half a step") << 60.04 << true << "Range [40.0, 60.0]";
    // 60.06 is 0.06 above and therefore outside; the tooltip rounds it to the box's one decimal,
    // 60.1.
    QTest::newRow("60.06 beyond") << 60.06 << false << "Value 60.1 is out of range [40.0, 60.0]";
    // The same tolerance holds at the lower end: 39.96 is 0.04 below 40.
    QTest::newRow("39.96 within") << 39.96 << true << "Range [40.0, 60.0]";
    QTest::newRow("12.0 below") << 12.0 << false << "Value 12.0 is out of range [40.0, 60.0]";
}

void TstWidgetBinding::doubleSpinBoxHalfStep()
{
    QFETCH(double, value);
    QFETCH(bool, inside);
    QFETCH(QString, tooltip);
    SlotManager manager;
    WidgetBinding binding(&manager);
    QDoubleSpinBox box;
    // Decimals and range are set before binding, because the binding writes them into the tooltip
    // at once.
    box.setDecimals(1);
    box.setRange(40.0, 60.0);
    binding.connectDefault(2051, RegisterType::CurrentDevice, &box);
    QCOMPARE(box.toolTip(), QStringLiteral("Range [40.0, 60.0]"));
    deliver(manager, 2051, value);
    QCOMPARE(box.styleSheet(), inside ? InRange : OutOfRange);
    QCOMPARE(box.toolTip(), tooltip);
    // A value clamped or rounded for display must not look like an edit.
    QVERIFY(!changed(manager, 2051));
    QCOMPARE(take(manager, 2051).userType(), int(QMetaType::Double));
}

void TstWidgetBinding::lineEdit()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QLineEdit edit;
    binding.connectDefault(16777217, RegisterType::CurrentDevice, &edit);
    deliver(manager, 16777217, QStringLiteral("UPS A"));
    QCOMPARE(edit.text(), QStringLiteral("UPS A"));
    // The letter goes in after the delivered text. Typing alone is no edit yet; Return finishes
    // it.
    QTest::keyClicks(&edit, QStringLiteral("B"));
    QVERIFY(!changed(manager, 16777217));
    QTest::keyClick(&edit, Qt::Key_Return);
    QVERIFY(changed(manager, 16777217));
    QCOMPARE(edit.styleSheet(), Red);
    QCOMPARE(take(manager, 16777217), QVariant(QStringLiteral("UPS AB")));
    // Taking the text for writing keeps the mark until the device confirms it.
    QCOMPARE(edit.styleSheet(), Red);
    deliver(manager, 16777217, QStringLiteral("UPS AB"));
    QCOMPARE(edit.styleSheet(), Black);
    fail(manager, 16777217);
    QCOMPARE(edit.styleSheet(), Error);
}

void TstWidgetBinding::marksOnlyWhatDiffers()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QWidget window;
    // The window owns the three fields, so they are deleted with it.
    auto *count = new QSpinBox(&window);
    count->setRange(1, 10);
    auto *drift = new QDoubleSpinBox(&window);
    drift->setRange(0, 5);
    auto *name = new QLineEdit(&window);
    binding.connectDefault(2052, RegisterType::CurrentDevice, count);
    binding.connectDefault(2051, RegisterType::CurrentDevice, drift);
    binding.connectDefault(16777217, RegisterType::CurrentDevice, name);

    // Leaving a field emits editingFinished; before any device value nothing counts as edited.
    emit count->editingFinished();
    QVERIFY(!changed(manager, 2052));

    // A device value outside the box is shown clamped; leaving the box does not make the clamped value an edit.
    deliver(manager, 2052, 12);
    deliver(manager, 2051, 2.35);
    deliver(manager, 16777217, QStringLiteral("UPS A"));
    // The box shows 10 for the delivered 12. The comparison has to be made with the shown value,
    // or merely leaving the field would mark it.
    emit count->editingFinished();
    emit drift->editingFinished();
    emit name->editingFinished();
    QVERIFY(!changed(manager, 2052));
    QVERIFY(!changed(manager, 2051));
    QVERIFY(!changed(manager, 16777217));

    // An edit back to what the device gave is no edit either.
    count->setValue(7);
    emit count->editingFinished();
    QVERIFY(changed(manager, 2052));
    QCOMPARE(count->styleSheet(), Red);
    // 10 is what the box showed for 12, so going back to it withdraws the edit.
    count->setValue(10);
    emit count->editingFinished();
    QVERIFY(!changed(manager, 2052));

    // An edit does not follow the operator to another device.
    drift->setValue(4.0);
    emit drift->editingFinished();
    QVERIFY(changed(manager, 2051));
    manager.forgetCurrentDevice();
    QVERIFY(!changed(manager, 2051));
    QCOMPARE(drift->styleSheet(), Black);
    // The reference value went with the device, so finishing again has nothing to differ from.
    emit drift->editingFinished();
    QVERIFY(!changed(manager, 2051));

    // Nor does a failed read leave a value to compare with.
    deliver(manager, 2052, 5);
    fail(manager, 2052);
    // 6 differs from the 5 delivered before, but the failure has discarded that 5.
    count->setValue(6);
    emit count->editingFinished();
    QVERIFY(!changed(manager, 2052));
}

void TstWidgetBinding::secondBindingReplacesGetter()
{
    SlotManager manager;
    WidgetBinding binding(&manager);
    QCheckBox first;
    QCheckBox second;
    binding.connectDefault(8193, RegisterType::CurrentDevice, &first);
    // A second binding for the key adds a setter but takes the getter over.
    binding.connectDefault(8193, RegisterType::CurrentDevice, &second);
    deliver(manager, 8193, 0);
    // The getter now belongs to the second box, so a click on the first does not show as a change
    // of the key.
    first.click();
    QVERIFY(!changed(manager, 8193));
    second.click();
    QVERIFY(changed(manager, 8193));
    QCOMPARE(manager.setterSlotList(8193).size(), 2);
    // Both setters are still registered, so a delivery updates both boxes and ends the edit.
    deliver(manager, 8193, 1);
    QVERIFY(first.isChecked() && second.isChecked());
    QVERIFY(!changed(manager, 8193));
}

QTEST_MAIN(TstWidgetBinding)
#include "tst_WidgetBinding.moc"
