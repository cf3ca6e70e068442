#pragma once

#include "MirroxCoreGlobal.h"

#include <QByteArray>

#include <map>
#include <vector>

// The object instances an SNMP agent serves under one subtree, each by its full OID, in OID order as GET and
// GETNEXT need them.
class MIRROXCORE_EXPORT SnmpObjects
{
public:
    using Oid = std::vector<unsigned long>;

    struct Value
    {
        enum class Type { Integer, Gauge, Counter, TimeTicks, OctetString, ObjectId };
        Type type = Type::Integer;
        long long number = 0;
        QByteArray text;
        Oid oid;

        static Value Number(long long number, Type type = Type::Integer);
        // At most 255 octets, as SnmpAdminString and DisplayString allow.
        static Value Text(const QByteArray &text);
        static Value ObjectId(const Oid &oid);
    };

    void insert(const Oid &oid, const Value &value) { m_objects[oid] = value; }
    // The object at oid, or null.
    const Value *get(const Oid &oid) const;
    // The first object after oid in OID order, or null (with its OID in found).
    const Value *next(const Oid &oid, Oid *found) const;

    const std::map<Oid, Value> &all() const { return m_objects; }
    std::size_t size() const { return m_objects.size(); }

private:
    std::map<Oid, Value> m_objects;
};
