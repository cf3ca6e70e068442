/*
 * Builds SNMP values and looks them up in an ordered map: get() needs the exact OID, while next()
 * finds the first one strictly greater, so the OID asked for need not exist.
 */
#include "snmp/SnmpObjects.h"

SnmpObjects::Value SnmpObjects::Value::Number(long long number, Type type)
{
    Value value;
    value.type = type;
    value.number = number;
    return value;
}

SnmpObjects::Value SnmpObjects::Value::Text(const QByteArray &text)
{
    Value value;
    value.type = Type::OctetString;
    value.text = text.left(255);
    // Never half a UTF-8 character at the cut.
    if (text.size() > 255) {
        // 254 ASCII letters and a two-byte character make 256 bytes: byte 255 is a continuation,
        // so one is chopped; byte 254 is the lead, which ends the loop.
        while (!value.text.isEmpty() && (uchar(text.at(value.text.size())) & 0xC0) == 0x80)
            value.text.chop(1);
    }
    return value;
}

SnmpObjects::Value SnmpObjects::Value::ObjectId(const Oid &oid)
{
    Value value;
    value.type = Type::ObjectId;
    value.oid = oid;
    return value;
}

const SnmpObjects::Value *SnmpObjects::get(const Oid &oid) const
{
    const auto found = m_objects.find(oid);
    return found == m_objects.end() ? nullptr : &found->second;
}

const SnmpObjects::Value *SnmpObjects::next(const Oid &oid, Oid *found) const
{
    const auto after = m_objects.upper_bound(oid);
    if (after == m_objects.end())
        return nullptr;
    *found = after->first;
    return &after->second;
}
