/*
 * Translates between a token's attribute map and typed request fields. SetupToken writes the four
 * entries and the constructor reads them back, so both sides must agree on the names and stored
 * types.
 */
#include "hub/CoreContent.h"

#include "async/Token.h"

const QString CoreContent::AttrAddress = QStringLiteral("Address");
const QString CoreContent::AttrKey = QStringLiteral("Key");
const QString CoreContent::AttrDirection = QStringLiteral("Direction");
const QString CoreContent::AttrValue = QStringLiteral("Value");

CoreContent::CoreContent(const QVariantMap *attributes, QObject *parent)
    : QObject(parent)
{
    for (const QString &name : {AttrAddress, AttrKey, AttrDirection, AttrValue}) {
        // One missing entry leaves the object invalid with every field at its default.
        if (!attributes->contains(name))
            return;
    }
    m_valid = true;
    m_address = attributes->value(AttrAddress).toInt();
    const QVariant key = attributes->value(AttrKey);
    // SetupToken stores an unsigned long, taken as it is; anything else is converted, so the text
    // "12" gives 12 and "abc" gives 0.
    if (key.userType() == QMetaType::ULong) {
        m_key = key.value<unsigned long>();
    } else {
        bool ok = false;
        const qulonglong converted = key.toULongLong(&ok);
        m_key = ok ? static_cast<unsigned long>(converted) : 0;
    }
    m_direction = static_cast<Direction>(attributes->value(AttrDirection).toInt());
    m_value = attributes->value(AttrValue);
}

CoreContent::CoreContent(const Token *token, QObject *parent)
    : CoreContent(token->attributes(), parent)
{
}

Token *CoreContent::SetupToken(Token *token, int address, unsigned long key, Direction direction,
                               const QVariant &value)
{
    QVariantMap *attributes = token->attributes();
    attributes->insert(AttrAddress, address);
    attributes->insert(AttrKey, QVariant::fromValue(key));
    attributes->insert(AttrDirection, static_cast<int>(direction));
    attributes->insert(AttrValue, value);
    return token;
}

// The entries stay present with null values, so a CoreContent made from this token is still valid:
// address 0, key 0, direction Send.
Token *CoreContent::BlankToken(Token *token)
{
    QVariantMap *attributes = token->attributes();
    for (const QString &name : {AttrAddress, AttrKey, AttrDirection, AttrValue})
        attributes->insert(name, QVariant());
    return token;
}
