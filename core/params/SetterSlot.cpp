#include "params/SetterSlot.h"

SetterSlot::SetterSlot(unsigned long key, RegisterType type, const Setter &setter, const ErrorHandler &errorHandler,
                       QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_type(type)
    , m_setter(setter)
    , m_errorHandler(errorHandler)
{
}
