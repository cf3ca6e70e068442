#include "params/SlotManager.h"

SlotManager::SlotManager(QObject *parent)
    : QObject(parent)
{
}

SlotManager::~SlotManager()
{
    for (const QVector<SetterSlot *> &list : qAsConst(m_setterSlots))
        qDeleteAll(list);
    qDeleteAll(m_getterSlots);
}

GetterSlot *SlotManager::registerGetterSlot(unsigned long key, RegisterType type, const GetterSlot::Getter &getter)
{
    // Deleting the replaced slot also cuts the connections made with it as their context.
    delete m_getterSlots.value(key, nullptr);
    auto *slot = new GetterSlot(key, type, getter);
    m_getterSlots.insert(key, slot);
    return slot;
}

void SlotManager::registerSetterSlot(unsigned long key, RegisterType type, const SetterSlot::Setter &setter,
                                     const SetterSlot::ErrorHandler &errorHandler)
{
    m_setterSlots[key].append(new SetterSlot(key, type, setter, errorHandler));
}

void SlotManager::forgetCurrentDevice()
{
    emit currentDeviceForgotten();
}
