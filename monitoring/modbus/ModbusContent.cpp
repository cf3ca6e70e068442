#include "modbus/ModbusContent.h"

#include "async/Token.h"

namespace {
const QString AttrConnectionType = QStringLiteral("ConnectionType");
const QString AttrDataUnit = QStringLiteral("DataUnit");
} // namespace

ModbusContent::ModbusContent(const QVariantMap *attributes, QObject *parent)
    : QObject(parent)
{
    if (!attributes->contains(AttrConnectionType) || !attributes->contains(AttrDataUnit))
        return;
    m_valid = true;
    m_connectionType = attributes->value(AttrConnectionType).toInt();
    m_dataUnit = attributes->value(AttrDataUnit).toByteArray();
}

ModbusContent::ModbusContent(const Token *token, QObject *parent)
    : ModbusContent(token->attributes(), parent)
{
}

Token *ModbusContent::SetupToken(Token *token, int connectionType, const QByteArray &dataUnit)
{
    token->attributes()->insert(AttrConnectionType, connectionType);
    token->attributes()->insert(AttrDataUnit, dataUnit);
    return token;
}
