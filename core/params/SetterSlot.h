#pragma once

#include "MirroxCoreGlobal.h"
#include "params/RegisterType.h"

#include <QObject>
#include <QVariant>

#include <functional>

// Puts a key's value, read from a device, somewhere (usually a widget), and hears of failed reads.
class MIRROXCORE_EXPORT SetterSlot : public QObject
{
    Q_OBJECT

public:
    using Setter = std::function<void(int address, const QVariant &value)>;
    using ErrorHandler = std::function<void(int address)>;

    SetterSlot(unsigned long key, RegisterType type, const Setter &setter, const ErrorHandler &errorHandler,
               QObject *parent = nullptr);

    unsigned long key() const { return m_key; }
    RegisterType type() const { return m_type; }
    const Setter &setter() const { return m_setter; }
    const ErrorHandler &errorHandler() const { return m_errorHandler; }

private:
    unsigned long m_key;
    RegisterType m_type;
    Setter m_setter;
    ErrorHandler m_errorHandler;
};
