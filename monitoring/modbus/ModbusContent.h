#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

class Token;

// The Modbus side of a request: connection type and the six request bytes (empty for a queue marker).
class ModbusContent : public QObject
{
    Q_OBJECT

public:
    explicit ModbusContent(const QVariantMap *attributes, QObject *parent = nullptr);
    explicit ModbusContent(const Token *token, QObject *parent = nullptr);

    static Token *SetupToken(Token *token, int connectionType, const QByteArray &dataUnit);

    bool isValid() const { return m_valid; }
    int connectionType() const { return m_connectionType; }
    QByteArray dataUnit() const { return m_dataUnit; }

private:
    bool m_valid = false;
    int m_connectionType = -1;
    QByteArray m_dataUnit;
};
