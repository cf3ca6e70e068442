#include "modbus/ModbusConnectContent.h"

#include "async/Token.h"

namespace {
const QString AttrCommand = QStringLiteral("Command");
const QString AttrConnectionType = QStringLiteral("ConnectionType");
const QString AttrConnectionString = QStringLiteral("ConnectionString");
const QString AttrBaudRate = QStringLiteral("BaudRate");
const QString AttrReplyWait = QStringLiteral("ReplyWait");
const QString AttrRequestGap = QStringLiteral("RequestGap");
const QString AttrRetries = QStringLiteral("Retries");
} // namespace

ModbusConnectContent::ModbusConnectContent(const QVariantMap *attributes, QObject *parent)
    : QObject(parent)
{
    for (const QString &name : {AttrCommand, AttrConnectionType, AttrConnectionString, AttrBaudRate}) {
        if (!attributes->contains(name))
            return;
    }
    m_valid = true;
    bool ok = false;
    const uint command = attributes->value(AttrCommand).toUInt(&ok);
    m_command = ok && command <= 0xFF ? static_cast<unsigned char>(command) : 0;
    m_connectionType = attributes->value(AttrConnectionType).toInt();
    m_connectionString = attributes->value(AttrConnectionString).toString();
    m_baudRate = attributes->value(AttrBaudRate).toInt();
    m_timing.setReplyWait(attributes->value(AttrReplyWait).toInt());
    m_timing.setRequestGap(attributes->value(AttrRequestGap).toInt());
    m_timing.setRetries(attributes->value(AttrRetries).toInt());
}

ModbusConnectContent::ModbusConnectContent(const Token *token, QObject *parent)
    : ModbusConnectContent(token->attributes(), parent)
{
}

Token *ModbusConnectContent::SetupOpenToken(Token *token, int connectionType, const QString &portName,
                                            int baudRate, const BusTiming &timing)
{
    QVariantMap *attributes = token->attributes();
    attributes->insert(AttrCommand, int(Open));
    attributes->insert(AttrConnectionType, connectionType);
    attributes->insert(AttrConnectionString, portName);
    attributes->insert(AttrBaudRate, baudRate);
    attributes->insert(AttrReplyWait, timing.replyWait());
    attributes->insert(AttrRequestGap, timing.requestGap());
    attributes->insert(AttrRetries, timing.retries());
    return token;
}

Token *ModbusConnectContent::SetupCloseToken(Token *token)
{
    QVariantMap *attributes = token->attributes();
    attributes->insert(AttrCommand, int(Close));
    attributes->insert(AttrConnectionType, QVariant());
    attributes->insert(AttrConnectionString, QVariant());
    attributes->insert(AttrBaudRate, QVariant());
    return token;
}
