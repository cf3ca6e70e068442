#pragma once

#include "modbus/BusTiming.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class Token;

// The Modbus side of an open or close command: command, connection type, port name, baud rate, and the bus
// timing (optional: an open without it uses the defaults).
class ModbusConnectContent : public QObject
{
    Q_OBJECT

public:
    enum Command : unsigned char { Open = 0, Close = 1 };

    explicit ModbusConnectContent(const QVariantMap *attributes, QObject *parent = nullptr);
    explicit ModbusConnectContent(const Token *token, QObject *parent = nullptr);

    static Token *SetupOpenToken(Token *token, int connectionType, const QString &portName, int baudRate,
                                 const BusTiming &timing = BusTiming());
    static Token *SetupCloseToken(Token *token);

    bool isValid() const { return m_valid; }
    unsigned char command() const { return m_command; }
    int connectionType() const { return m_connectionType; }
    QString connectionString() const { return m_connectionString; }
    int baudRate() const { return m_baudRate; }
    BusTiming timing() const { return m_timing; }

private:
    bool m_valid = false;
    unsigned char m_command = 0;
    int m_connectionType = -1;
    QString m_connectionString;
    int m_baudRate = 9600;
    BusTiming m_timing;
};
