#pragma once

#include "MirroxCoreGlobal.h"
#include "params/GetterSlot.h"
#include "params/RegisterType.h"
#include "params/SetterSlot.h"

#include <QMap>
#include <QObject>
#include <QVector>

// Binds parameter keys to whatever shows or edits them: at most one getter per key (reads an edited value)
// and any number of setters (take a device's value or the news that reading it failed). Widgets are bound by
// the widget library's WidgetBinding; the registry itself knows none.
class MIRROXCORE_EXPORT SlotManager : public QObject
{
    Q_OBJECT

public:
    explicit SlotManager(QObject *parent = nullptr);
    ~SlotManager() override;

    // Replaces the key's earlier getter slot, if any.
    GetterSlot *registerGetterSlot(unsigned long key, RegisterType type, const GetterSlot::Getter &getter);
    void registerSetterSlot(unsigned long key, RegisterType type, const SetterSlot::Setter &setter,
                            const SetterSlot::ErrorHandler &errorHandler = {});
    bool containsGetter(unsigned long key) const { return m_getterSlots.contains(key); }
    GetterSlot *getterSlot(unsigned long key) const { return m_getterSlots.value(key, nullptr); }
    QVector<SetterSlot *> setterSlotList(unsigned long key) const { return m_setterSlots.value(key); }

    // The current device changed: edits made for the previous one are dropped, and no value of it counts as
    // what is shown for the new one.
    void forgetCurrentDevice();

signals:
    void currentDeviceForgotten();

private:
    QMap<unsigned long, QVector<SetterSlot *>> m_setterSlots;
    QMap<unsigned long, GetterSlot *> m_getterSlots;
};
