#pragma once

#include "MirroxCoreGlobal.h"
#include "params/RegisterType.h"

#include <QObject>
#include <QVariant>

#include <functional>

// Reads a key's value out of a widget; knows whether the user edited the widget since.
class MIRROXCORE_EXPORT GetterSlot : public QObject
{
    Q_OBJECT

public:
    using Getter = std::function<QVariant(int address)>;

    GetterSlot(unsigned long key, RegisterType type, const Getter &getter, QObject *parent = nullptr);

    unsigned long key() const { return m_key; }
    RegisterType type() const { return m_type; }
    QVariant get(int address) const { return m_getter(address); }
    void setGetter(const Getter &getter) { m_getter = getter; }
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

private:
    unsigned long m_key;
    RegisterType m_type;
    Getter m_getter;
    bool m_changed = false;
};
