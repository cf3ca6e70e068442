#include "params/SlotManager.h"

#include "util/Utils.h"

#include <QCheckBox>
#include <QComboBox>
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

void mark(GetterSlot *slot, QWidget *widget)
{
    slot->setChanged(true);
    widget->setStyleSheet(Utils::RedStyle);
}

void settle(const GetterGuard &slot, QWidget *widget)
{
    if (slot)
        slot->setChanged(false);
    widget->setStyleSheet(Utils::BlackStyle);
}

void showRange(QWidget *widget, bool inside, const QString &value, const QString &minimum, const QString &maximum)
{
    widget->setStyleSheet(inside ? InRangeStyle : OutOfRangeStyle);
    widget->setToolTip(inside ? SlotManager::tr("Range [%1, %2]").arg(minimum, maximum)
                              : SlotManager::tr("Value %1 is out of range [%2, %3]").arg(value, minimum, maximum));
}

// What a widget showed right after the device's last value; unset before the first value, after a failed
// read and when the current device changes. An edit counts only where the widget now shows something else.
using Shown = std::shared_ptr<QVariant>;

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

// Items added for device values the list does not have carry this role.
constexpr int ExtraItemRole = Qt::UserRole + 1;

} // namespace

SlotManager::SlotManager(QObject *parent)
    : QObject(parent)
{
}

SlotManager::~SlotManager()
{
    for (const QVector<SetterSlot *> &list : qAsConst(m_setterSlots))
        qDeleteAll(list);
    qDeleteAll(m_getterSlots);
    qDeleteAll(m_blockFlags);
}

void SlotManager::registerGetterSlot(unsigned long key, RegisterType type, const GetterSlot::Getter &getter)
{
    addGetterSlot(key, type)->setGetter(getter);
}

void SlotManager::registerSetterSlot(unsigned long key, RegisterType type, const SetterSlot::Setter &setter,
                                     const SetterSlot::ErrorHandler &errorHandler)
{
    m_setterSlots[key].append(new SetterSlot(key, type, setter, errorHandler));
}

void SlotManager::forgetCurrentDevice()
{
    for (const auto &reset : qAsConst(m_currentDeviceResets))
        reset();
}

void SlotManager::forgetOnDeviceChange(RegisterType type, GetterSlot *slot, const QVector<QWidget *> &widgets,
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

GetterSlot *SlotManager::addGetterSlot(unsigned long key, RegisterType type)
{
    // Deleting the replaced slot also cuts the widget connections made with it as their context.
    delete m_getterSlots.value(key, nullptr);
    auto *slot = new GetterSlot(key, type, {});
    m_getterSlots.insert(key, slot);
    return slot;
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, QCheckBox *box)
{
    if (!box)
        return;
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([box](int) { return QVariant(box->isChecked()); });
    const auto shown = std::make_shared<QVariant>();
    connect(box, &QCheckBox::stateChanged, slot, [slot, box, shown] { follow(slot, box, shown, box->isChecked()); });
    registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, shown](int, const QVariant &value) {
            *shown = value.toBool();
            box->setChecked(value.toBool());
            settle(guard, box);
        },
        [shown](int) { *shown = QVariant(); });
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, const QVector<QCheckBox *> &boxes)
{
    auto *blocked = new bool(false);
    m_blockFlags.append(blocked);
    // The register holds more than these boxes: a write keeps every other bit as the device last gave it.
    const auto word = std::make_shared<QVariant>();
    uint mask = 0;
    for (int i = 0; i < boxes.size() && i < 32; ++i) {
        if (boxes.at(i))
            mask |= 1u << i;
    }
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([boxes, word, mask](int) {
        // Without the device's word the other bits are unknown: nothing can be written.
        if (!word->isValid())
            return QVariant();
        uint result = 0;
        uint bit = 1;
        for (QCheckBox *box : boxes) {
            if (box && box->isChecked())
                result |= bit;
            bit <<= 1;
        }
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
    registerSetterSlot(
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
                    box->setStyleSheet(Utils::BlackStyle);
                }
                bits >>= 1;
            }
            if (guard)
                guard->setChanged(false);
            *blocked = false;
        },
        [word](int) { *word = QVariant(); });
    QVector<QWidget *> widgets;
    for (QCheckBox *box : boxes) {
        if (box)
            widgets.append(box);
    }
    forgetOnDeviceChange(type, slot, widgets, word);
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, const QVector<QRadioButton *> &buttons)
{
    const auto paint = [buttons](const QString &style) {
        for (QRadioButton *button : buttons) {
            if (button)
                button->setStyleSheet(style);
        }
    };
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([buttons](int) {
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
            connect(button, &QRadioButton::toggled, slot, [slot, paint] {
                slot->setChanged(true);
                paint(Utils::RedStyle);
            });
        }
    }
    registerSetterSlot(key, type, [guard = GetterGuard(slot), buttons, paint](int, const QVariant &value) {
        const int position = value.toInt();
        // A position the group does not have is ignored.
        if (position < 0 || position >= buttons.size() || !buttons.at(position))
            return;
        buttons.at(position)->setChecked(true);
        paint(Utils::BlackStyle);
        if (guard)
            guard->setChanged(false);
    });
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, QComboBox *box, bool useItemData)
{
    if (!box)
        return;
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([box, useItemData](int) {
        return useItemData ? box->currentData(Qt::UserRole) : QVariant(box->currentIndex());
    });
    const auto shown = std::make_shared<QVariant>();
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), slot,
            [slot, box, shown] { follow(slot, box, shown, box->currentIndex()); });
    registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, useItemData, shown](int, const QVariant &value) {
            for (int i = box->count() - 1; i >= 0; --i) {
                if (box->itemData(i, ExtraItemRole).toBool())
                    box->removeItem(i);
            }
            int index = useItemData ? box->findData(QVariant(value.toInt()), Qt::UserRole) : value.toInt();
            // A value the list does not have is shown as it is, not as an empty box.
            if (index < 0 || index >= box->count()) {
                box->addItem(QString::number(value.toInt()), useItemData ? QVariant(value.toInt()) : QVariant());
                index = box->count() - 1;
                box->setItemData(index, true, ExtraItemRole);
            }
            *shown = index;
            box->setCurrentIndex(index);
            settle(guard, box);
        },
        errorStyle(box, shown, GetterGuard(slot), [box] { box->setCurrentIndex(-1); }));
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, QDoubleSpinBox *box)
{
    if (!box)
        return;
    const int decimals = box->decimals();
    const auto text = [decimals](double x) { return QString::number(x, 'f', decimals); };
    box->setToolTip(tr("Range [%1, %2]").arg(text(box->minimum()), text(box->maximum())));
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([box](int) { return QVariant(box->value()); });
    const auto shown = std::make_shared<QVariant>();
    connect(box, &QDoubleSpinBox::editingFinished, slot, [slot, box, shown] { follow(slot, box, shown, box->value()); });
    registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, decimals, text, shown](int, const QVariant &value) {
            const double v = value.toDouble();
            box->setValue(v);
            *shown = box->value();
            if (guard)
                guard->setChanged(false);
            // A value within half a display step of a bound counts as inside.
            const double halfStep = std::pow(0.1, decimals) / 2;
            const bool inside = !(box->minimum() - v > halfStep || v - box->maximum() > halfStep);
            showRange(box, inside, text(v), text(box->minimum()), text(box->maximum()));
        },
        errorStyle(box, shown, GetterGuard(slot), [box] { box->clear(); }));
    forgetOnDeviceChange(type, slot, {box}, shown);
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, QLineEdit *edit)
{
    if (!edit)
        return;
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([edit](int) { return QVariant(edit->displayText()); });
    const auto shown = std::make_shared<QVariant>();
    connect(edit, &QLineEdit::editingFinished, slot, [slot, edit, shown] { follow(slot, edit, shown, edit->text()); });
    registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), edit, shown](int, const QVariant &value) {
            edit->setText(value.toString());
            *shown = edit->text();
            settle(guard, edit);
        },
        errorStyle(edit, shown, GetterGuard(slot), [edit] { edit->clear(); }));
    forgetOnDeviceChange(type, slot, {edit}, shown);
}

void SlotManager::connectDefault(unsigned long key, RegisterType type, QSpinBox *box)
{
    if (!box)
        return;
    box->setToolTip(tr("Range [%1, %2]").arg(box->minimum()).arg(box->maximum()));
    GetterSlot *slot = addGetterSlot(key, type);
    slot->setGetter([box](int) { return QVariant(box->value()); });
    const auto shown = std::make_shared<QVariant>();
    connect(box, &QSpinBox::editingFinished, slot, [slot, box, shown] { follow(slot, box, shown, box->value()); });
    registerSetterSlot(
        key, type,
        [guard = GetterGuard(slot), box, shown](int, const QVariant &value) {
            const int v = value.toInt();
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
