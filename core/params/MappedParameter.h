#pragma once

#include "MirroxCoreGlobal.h"

#include <QFlags>
#include <QObject>
#include <QVariant>

class Token;
class TokenPool;

enum class ParameterType : quint32 {
    HandlePartially = 1,
    ResetOnError = 4,
    SupressErrorMessage = 16,
};
Q_DECLARE_FLAGS(ParameterTypes, ParameterType)
Q_DECLARE_OPERATORS_FOR_FLAGS(ParameterTypes)

// One parameter of one device: address, key, last known value and default. It builds the tokens that read
// or write it and updates itself when they report.
class MIRROXCORE_EXPORT MappedParameter : public QObject
{
    Q_OBJECT

public:
    MappedParameter(int address, unsigned long key, const QVariant &defaultValue, ParameterTypes flags = {},
                    QObject *parent = nullptr);

    int address() const { return m_address; }
    unsigned long key() const { return m_key; }
    QVariant value() const { return m_value; }
    QVariant defaultValue() const { return m_defaultValue; }
    ParameterTypes flags() const { return m_flags; }
    bool isHandlePartially() const { return m_flags.testFlag(ParameterType::HandlePartially); }
    bool supressErrorMessage() const { return m_flags.testFlag(ParameterType::SupressErrorMessage); }

    void setValue(const QVariant &value);
    void setErrorOccurred(int code, const QString &message);

    // Tokens are returned unexecuted; the caller hands them (or their pool) to the connection hub.
    Token *receiveToken();
    Token *receiveToken(TokenPool *pool);
    Token *sendToken();
    Token *sendToken(TokenPool *pool);
    // Writes the given value; the parameter takes it only once the device has confirmed the write.
    Token *sendToken(TokenPool *pool, const QVariant &value);

signals:
    void valueReceived();
    void errorOccurred(int code, const QString &message);
    void valueSent();

private:
    Token *setUp(Token *token, bool receive) const;

    int m_address;
    unsigned long m_key;
    QVariant m_value;
    QVariant m_defaultValue;
    ParameterTypes m_flags;
};
