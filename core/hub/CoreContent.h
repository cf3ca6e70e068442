/*
 * Holds the fields of one device request, read once from a token's attributes, and offers static
 * helpers that write them into a token. The setters change only this copy; SetupToken has to be
 * called to put new values into a token.
 */
#pragma once

#include "MirroxCoreGlobal.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>

class Token;

// Stored as a plain int in the attributes, so the numbers must match on both sides.
enum Direction { Send = 0, Receive = 1 };

// A typed copy of the device request carried in a token's attributes: address, key, direction, value.
class MIRROXCORE_EXPORT CoreContent : public QObject
{
    Q_OBJECT

public:
    explicit CoreContent(const QVariantMap *attributes, QObject *parent = nullptr);
    explicit CoreContent(const Token *token, QObject *parent = nullptr);

    static Token *SetupToken(Token *token, int address, unsigned long key, Direction direction,
                             const QVariant &value);
    static Token *BlankToken(Token *token);

    bool isValid() const { return m_valid; }
    int address() const { return m_address; }
    unsigned long key() const { return m_key; }
    Direction direction() const { return m_direction; }
    QVariant value() const { return m_value; }

    void setAddress(int address) { m_address = address; }
    void setKey(unsigned long key) { m_key = key; }
    void setDirection(Direction direction) { m_direction = direction; }
    void setValue(const QVariant &value) { m_value = value; }

private:
    static const QString AttrAddress;
    static const QString AttrKey;
    static const QString AttrDirection;
    static const QString AttrValue;

    // Stays false unless all four attributes were found; the setters do not change it.
    bool m_valid = false;
    int m_address = 0;
    unsigned long m_key = 0;
    Direction m_direction = Receive;
    QVariant m_value;
};
