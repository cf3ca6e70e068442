#pragma once

#include "MirroxWidgetsGlobal.h"
#include "params/RegisterType.h"

#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

class GetterSlot;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVariant;
class QWidget;
class SlotManager;

// Binds standard widgets to parameter keys in the slot manager, with the uniform feedback: red text while
// edited, black once written or replaced by a device value, pink after a failed read. A widget counts as edited
// only while it shows something other than what it showed for the device's last value. Lives as long as the
// widgets it binds (a page makes one as its child).
class MIRROXWIDGETS_EXPORT WidgetBinding : public QObject
{
    Q_OBJECT

public:
    // A combo's item added for a device value its list does not have carries true under this role.
    static constexpr int ExtraItemRole = Qt::UserRole + 1;

    explicit WidgetBinding(SlotManager *slotManager, QObject *parent = nullptr);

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

private:
    // Registers what a change of the current device resets for one binding: the remembered device value and
    // the edit mark of its widgets.
    void forgetOnDeviceChange(RegisterType type, GetterSlot *slot, const QVector<QWidget *> &widgets,
                              const std::shared_ptr<QVariant> &shown);

    SlotManager *m_slotManager;
    QVector<std::function<void()>> m_currentDeviceResets;
};
