#include "params/GetterSlot.h"

GetterSlot::GetterSlot(unsigned long key, RegisterType type, const Getter &getter, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_type(type)
    , m_getter(getter)
{
}
