/*
 * Ties each widget to a getter slot, which reads the widget and carries the edited flag, and to a
 * setter slot, which puts device values into it. Most bindings share a remembered value between
 * the two: the setter stores what the widget shows for the device's value, and the widget's change
 * signal compares against it to mark or settle the edit. Each signal connection has the getter
 * slot as its context, so it ends when that slot is deleted. When the current device is forgotten,
 * the stored resets drop the remembered values and pending edits.
 */
#include "widgets/WidgetBinding.h"

#include "params/SlotManager.h"
#include "util/Utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <memory>

namespace {

const QString ErrorStyle = QStringLiteral("background: #FFDDDD");
const QString EditErrorStyle = QStringLiteral("color: red; background: #FFDDDD");
const QString InRangeStyle = QStringLiteral("color: black; background: #FFFFFF");
const QString OutOfRangeStyle = QStringLiteral("color: black; background: #FFDDDD");

// Setter slots outlive a getter slot replaced by a later registration.
using GetterGuard = QPointer<GetterSlot>;

// Flag and colour change together here and in settle(), so that red text and a pending edit mean
// the same thing.
void mark(GetterSlot *slot, QWidget *widget)
{
    slot->setChanged(true);
    widget->setStyleSheet(Utils::RedStyle);
}

// The widget turns black even when the getter slot is gone, because the setter may still deliver
// values to it.
void settle(const GetterGuard &slot, QWidget *widget)
{
    if (slot)
        slot->setChanged(false);
    widget->setStyleSheet(Utils::BlackStyle);
}

// The texts belong to the slot manager's catalogue context, where they have always been.
QString rangeText(const QString &minimum, const QString &maximum)
{
    return QCoreApplication::translate("SlotManager", "Range [%1, %2]").arg(minimum, maximum);
}

// The colour follows the value the device sent, not the widget's content: a spin box clamps to its
// bounds, so only the tool tip can name a value outside them.
void showRange(QWidget *widget, bool inside, const QString &value, const QString &minimum, const QString &maximum)
{
    widget->setStyleSheet(inside ? InRangeStyle : OutOfRangeStyle);
    widget->setToolTip(inside ? rangeText(minimum, maximum)
                              : QCoreApplication::translate("SlotManager", "Value %1 is out of range [%2, %3]")
                                    .arg(value, minimum, maximum));
}

// What a widget showed right after the device's last value; unset before the first value, after a failed
// read and when the current device changes. An edit counts only where the widget now shows something else.
using Shown = std::shared_ptr<QVariant>;

// After a device value of 5, typing 7 marks the widget and typing 5 again settles it. While
// nothing is remembered there is nothing to compare with, and a change settles the widget.
void follow(GetterSlot *slot, QWidget *widget, const Shown &shown, const QVariant &now)
{
    if (shown->isValid() && now != *shown)
        mark(slot, widget);
    else
        settle(slot, widget);
}

// A failed read leaves the field empty on the error background, never showing an older or another device's
// value; an edit not yet written stays, in red on the error background.
SetterSlot::ErrorHandler errorStyle(QWidget *widget, const Shown &shown, const GetterGuard &slot,
                                    const std::function<void()> &empty)
{
    // The remembered value goes first: emptying a combo box emits its change signal, and follow()
    // would otherwise take the empty box for an edit. The error background comes last, because
    // that same signal paints the widget black.
    return [widget, shown, slot, empty](int) {
        *shown = QVariant();
        if (slot && slot->isChanged()) {
            widget->setStyleSheet(EditErrorStyle);
            return;
        }
        empty();
        widget->setStyleSheet(ErrorStyle);
    };
}

} // namespace

WidgetBinding::WidgetBinding(SlotManager *slotManager, QObject *parent)
    : QObject(parent)
    , m_slotManager(slotManager)
{
    // Each binding made for the current device has added one reset to this list.
    connect(slotManager, &SlotManager::currentDeviceForgotten, this, [this] {
        for (const auto &reset : qAsConst(m_currentDeviceResets))
            reset();
    });
}

// The remembered value is dropped in any case, but only widgets with a pending edit are repainted.
// The widgets are held as plain pointers, so they must live as long as this object can run the
// reset.
void WidgetBinding::forgetOnDeviceChange(RegisterType type, GetterSlot *slot, const QVector<QWidget *> &widgets,
                                         const std::shared_ptr<QVariant> &shown)
{
    if (type != RegisterType::CurrentDevice)
        return;
    // An edit belongs to the device it was made for.
    m_currentDeviceResets.append([guard = GetterGuard(slot), widgets, shown] {
        *shown = QVariant();
        if (!guard || !guard->isChanged())
            return;
        for (QWidget *widget : widgets)
            settle(guard, widget);
    });
}
void WidgetBinding::connectDefault(unsigned long key, RegisterType type, QCheckBox *box)
{
    if (!box)
        return;
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([box](int) { return QVariant(box->isChecked()); });
    const auto shown = std::make_shared<QVariant>();
    // With the slot as context, the lambda cannot run after the slot is deleted, so it can hold a
    // plain pointer to it.
    connect(box, &QCheckBox::stateChanged, slot, [slot, box, shown] { follow(slot, box, shown, box->isChecked()); });
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, shown](int, const QVariant &value) {
            *shown = value.toBool();
            // The value is remembered before the box is set, so that the change signal finds both
            // equal and marks no edit.
            box->setChecked(value.toBool());
            // Needed as well when the box already had this state: no signal comes then, and an
            // earlier mark would remain.
            settle(guard, box);
        },
        [shown](int) { *shown = QVariant(); });
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, const QVector<QCheckBox *> &boxes)
{
    // Shared by the change handlers and the setter: while it is true, changes come from the device
    // and are not marked as edits.
    const auto blocked = std::make_shared<bool>(false);
    // The register holds more than these boxes: a write keeps every other bit as the device last gave it.
    const auto word = std::make_shared<QVariant>();
    // Collects the bits the boxes stand for; a null entry leaves its bit out, so box, null, box
    // gives binary 101, which is 5. It stops at 32 entries because a larger shift of a 32-bit
    // value is undefined.
    uint mask = 0;
    for (int i = 0; i < boxes.size() && i < 32; ++i) {
        if (boxes.at(i))
            mask |= 1u << i;
    }
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([boxes, word, mask](int) {
        // Without the device's word the other bits are unknown: nothing can be written.
        if (!word->isValid())
            return QVariant();
        uint result = 0;
        uint bit = 1;
        for (QCheckBox *box : boxes) {
            if (box && box->isChecked())
                result |= bit;
            // Null entries shift the bit too, so that each box keeps the bit of its position.
            bit <<= 1;
        }
        // With mask 5, a device word of 0xF1 and only the third box checked, the word without its
        // own bits is 0xF0, the result is 4, and 0xF4 is returned.
        return QVariant((word->toUInt() & ~mask) | result);
    });
    for (QCheckBox *box : boxes) {
        if (box) {
            connect(box, &QCheckBox::stateChanged, slot, [slot, box, blocked] {
                if (!*blocked)
                    mark(slot, box);
            });
        }
    }
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), boxes, blocked, word](int, const QVariant &value) {
            *blocked = true;
            *word = QVariant(value.toUInt());
            uint bits = value.toUInt();
            // Only the low 16 bits of a device value reach the boxes.
            for (int i = 0; i < boxes.size(); ++i) {
                QCheckBox *box = boxes.at(i);
                if (box) {
                    box->setChecked(i < 16 && (bits & 1));
                    // The change handlers are blocked here, so red left from an edit has to be
                    // removed by hand.
                    box->setStyleSheet(Utils::BlackStyle);
                }
                bits >>= 1;
            }
            // One slot serves the whole group, so its flag is cleared once, after all boxes have
            // been set.
            if (guard)
                guard->setChanged(false);
            *blocked = false;
        },
        [word](int) { *word = QVariant(); });
    // Null entries are left out, since the reset paints every widget it is given.
    QVector<QWidget *> widgets;
    for (QCheckBox *box : boxes) {
        if (box)
            widgets.append(box);
    }
    // The device's word takes the place of the remembered value here: once it is forgotten, the
    // getter returns an invalid value until a new word arrives.
    forgetOnDeviceChange(type, slot, widgets, word);
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, const QVector<QRadioButton *> &buttons)
{
    // The group holds a single value, so all its buttons take the same colour.
    const auto paint = [buttons](const QString &style) {
        for (QRadioButton *button : buttons) {
            if (button)
                button->setStyleSheet(style);
        }
    };
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([buttons](int) {
        // With no button checked the result is the number of buttons, a position the group does
        // not have: 3 for three buttons.
        int checked = buttons.size();
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i) && buttons.at(i)->isChecked()) {
                checked = i;
                break;
            }
        }
        return QVariant(checked);
    });
    for (QRadioButton *button : buttons) {
        if (button) {
            // The signal also comes when the setter checks a button, and then marks the group like
            // an edit by the operator.
            connect(button, &QRadioButton::toggled, slot, [slot, paint] {
                slot->setChanged(true);
                paint(Utils::RedStyle);
            });
        }
    }
    m_slotManager->registerSetterSlot(key, type, [guard = GetterGuard(slot), buttons, paint](int, const QVariant &value) {
        const int position = value.toInt();
        // A position the group does not have is ignored.
        if (position < 0 || position >= buttons.size() || !buttons.at(position))
            return;
        buttons.at(position)->setChecked(true);
        // Must follow setChecked(), whose signal has just painted the group red and set the flag;
        // both are undone here.
        paint(Utils::BlackStyle);
        if (guard)
            guard->setChanged(false);
    });
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, QComboBox *box, bool useItemData)
{
    if (!box)
        return;
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    // With item data, a box without a current item returns an invalid value; by position it
    // returns -1.
    slot->setGetter([box, useItemData](int) {
        return useItemData ? box->currentData(Qt::UserRole) : QVariant(box->currentIndex());
    });
    const auto shown = std::make_shared<QVariant>();
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), slot,
            [slot, box, shown] { follow(slot, box, shown, box->currentIndex()); });
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, useItemData, shown](int, const QVariant &value) {
            // Removes items added for earlier device values, so they do not pile up. It runs
            // backwards because a removal moves the later items down by one.
            for (int i = box->count() - 1; i >= 0; --i) {
                if (box->itemData(i, ExtraItemRole).toBool())
                    box->removeItem(i);
            }
            // With item data 10 and 20, a value of 20 gives index 1. A value of 30 is not found
            // and gives -1, so an item "30" is appended at index 2 and selected.
            int index = useItemData ? box->findData(QVariant(value.toInt()), Qt::UserRole) : value.toInt();
            // A value the list does not have is shown as it is, not as an empty box.
            if (index < 0 || index >= box->count()) {
                box->addItem(QString::number(value.toInt()), useItemData ? QVariant(value.toInt()) : QVariant());
                index = box->count() - 1;
                box->setItemData(index, true, ExtraItemRole);
            }
            *shown = index;
            box->setCurrentIndex(index);
            // Removing or adding items can move the current index and mark an edit against the
            // older remembered value; this last step clears such a mark.
            settle(guard, box);
        },
        errorStyle(box, shown, GetterGuard(slot), [box] { box->setCurrentIndex(-1); }));
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, QDoubleSpinBox *box)
{
    if (!box)
        return;
    const int decimals = box->decimals();
    const auto text = [decimals](double x) { return QString::number(x, 'f', decimals); };
    // Until the first device value arrives, the tool tip gives the plain range.
    box->setToolTip(rangeText(text(box->minimum()), text(box->maximum())));
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([box](int) { return QVariant(box->value()); });
    const auto shown = std::make_shared<QVariant>();
    // This signal comes when the operator finishes an entry, not from setValue(), so device values
    // need no blocking here.
    connect(box, &QDoubleSpinBox::editingFinished, slot, [slot, box, shown] { follow(slot, box, shown, box->value()); });
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, decimals, text, shown](int, const QVariant &value) {
            const double v = value.toDouble();
            // The box rounds to its decimals and clamps to its range, so what it shows is read
            // back and remembered. With two decimals, 1.234 shows as 1.23; compared with 1.234,
            // leaving the field untouched would count as an edit.
            box->setValue(v);
            *shown = box->value();
            if (guard)
                guard->setChanged(false);
            // A value within half a display step of a bound counts as inside.
            const double halfStep = std::pow(0.1, decimals) / 2;
            // With one decimal and a maximum of 10 the half step is 0.05: 10.04 counts as inside,
            // 10.06 as outside. The device's value is tested, since the clamped one would always
            // be inside.
            const bool inside = !(box->minimum() - v > halfStep || v - box->maximum() > halfStep);
            showRange(box, inside, text(v), text(box->minimum()), text(box->maximum()));
        },
        errorStyle(box, shown, GetterGuard(slot), [box] { box->clear(); }));
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, QLineEdit *edit)
{
    if (!edit)
        return;
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([edit](int) { return QVariant(edit->displayText()); });
    const auto shown = std::make_shared<QVariant>();
    connect(edit, &QLineEdit::editingFinished, slot, [slot, edit, shown] { follow(slot, edit, shown, edit->text()); });
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), edit, shown](int, const QVariant &value) {
            // The edit may shorten what it is given, for example to its maximum length, so the
            // remembered value is the text it holds afterwards.
            edit->setText(value.toString());
            *shown = edit->text();
            settle(guard, edit);
        },
        errorStyle(edit, shown, GetterGuard(slot), [edit] { edit->clear(); }));
    forgetOnDeviceChange(type, slot, {edit}, shown);
}

void WidgetBinding::connectDefault(unsigned long key, RegisterType type, QSpinBox *box)
{
    if (!box)
        return;
    // Shows the range before any value is read; showRange() replaces the text with each device
    // value.
    box->setToolTip(rangeText(QString::number(box->minimum()), QString::number(box->maximum())));
    GetterSlot *slot = m_slotManager->registerGetterSlot(key, type, {});
    slot->setGetter([box](int) { return QVariant(box->value()); });
    const auto shown = std::make_shared<QVariant>();
    connect(box, &QSpinBox::editingFinished, slot, [slot, box, shown] { follow(slot, box, shown, box->value()); });
    m_slotManager->registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, shown](int, const QVariant &value) {
            const int v = value.toInt();
            // In a box from 0 to 100, a device value of 120 shows as 100. That 100 is remembered,
            // while the check below still uses 120 and colours the box as out of range.
            box->setValue(v);
            *shown = box->value();
            if (guard)
                guard->setChanged(false);
            showRange(box, v >= box->minimum() && v <= box->maximum(), QString::number(v),
                      QString::number(box->minimum()), QString::number(box->maximum()));
        },
        errorStyle(box, shown, GetterGuard(slot), [box] { box->clear(); }));
    forgetOnDeviceChange(type, slot, {box}, shown);
}
