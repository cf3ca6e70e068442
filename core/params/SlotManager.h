#pragma once

#include "MirroxCoreGlobal.h"
#include "params/GetterSlot.h"
#include "params/RegisterType.h"
#include "params/SetterSlot.h"

#include <QMap>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

// Binds parameter keys to the user interface: at most one getter per key (reads an edited widget) and any
// number of setters (show a device's value). connectDefault gives standard widgets the uniform feedback:
// red text while edited, black once written or replaced by a device value, pink after a failed read. A widget
// counts as edited only while it shows something other than what it showed for the device's last value.
class MIRROXCORE_EXPORT SlotManager : public QObject
{
    Q_OBJECT

public:
    explicit SlotManager(QObject *parent = nullptr);
    ~SlotManager() override;

    void registerGetterSlot(unsigned long key, RegisterType type, const GetterSlot::Getter &getter);
    void registerSetterSlot(unsigned long key, RegisterType type, const SetterSlot::Setter &setter,
                            const SetterSlot::ErrorHandler &errorHandler = {});
    bool containsGetter(unsigned long key) const { return m_getterSlots.contains(key); }
    GetterSlot *getterSlot(unsigned long key) const { return m_getterSlots.value(key, nullptr); }
    QVector<SetterSlot *> setterSlotList(unsigned long key) const { return m_setterSlots.value(key); }

    void connectDefault(unsigned long key, RegisterType type, QCheckBox *box);
    // Bit i of the value is entry i; null entries keep their bit unused.
    void connectDefault(unsigned long key, RegisterType type, const QVector<QCheckBox *> &boxes);
    // The value is the position of the checked button.
    void connectDefault(unsigned long key, RegisterType type, const QVector<QRadioButton *> &buttons);
    // The value is the item's position, or with useItemData its integer data.
    void connectDefault(unsigned long key, RegisterType type, QComboBox *box, bool useItemData);
    void connectDefault(unsigned long key, RegisterType type, QDoubleSpinBox *box);
    void connectDefault(unsigned long key, RegisterType type, QLineEdit *edit);
    void connectDefault(unsigned long key, RegisterType type, QSpinBox *box);

    // The current device changed: edits made for the previous one are dropped, and no value of it counts as
    // what the widgets show for the new one.
    void forgetCurrentDevice();

private:
    GetterSlot *addGetterSlot(unsigned long key, RegisterType type);
    // Registers what a change of the current device resets for one binding: the remembered device value and
    // the edit mark of its widgets.
    void forgetOnDeviceChange(RegisterType type, GetterSlot *slot, const QVector<QWidget *> &widgets,
                              const std::shared_ptr<QVariant> &shown);

    QVector<bool *> m_blockFlags;
    QVector<std::function<void()>> m_currentDeviceResets;
    QMap<unsigned long, QVector<SetterSlot *>> m_setterSlots;
    QMap<unsigned long, GetterSlot *> m_getterSlots;
};
