#include "params/MappedParameter.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "hub/CoreContent.h"

#include <QPointer>

namespace {

// A parameter may go away while its tokens are still under way (a finished search, a removed device).
using Guard = QPointer<MappedParameter>;

Token::Callback storeResult(const Guard &parameter)
{
    return [parameter](Token *token) {
        if (parameter)
            parameter->setValue(token->result());
    };
}

Token::Callback sent(const Guard &parameter)
{
    return [parameter](Token *) {
        if (parameter)
            emit parameter->valueSent();
    };
}

Token::ErrorCallback failed(const Guard &parameter)
{
    return [parameter](Token *, int code, const QString &message) {
        if (parameter)
            parameter->setErrorOccurred(code, message);
    };
}

} // namespace

MappedParameter::MappedParameter(int address, unsigned long key, const QVariant &defaultValue, ParameterTypes flags,
                                 QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_key(key)
    , m_value(defaultValue)
    , m_defaultValue(defaultValue)
    , m_flags(flags)
{
}

void MappedParameter::setValue(const QVariant &value)
{
    m_value = value;
    emit valueReceived();
}

void MappedParameter::setErrorOccurred(int code, const QString &message)
{
    if (m_flags.testFlag(ParameterType::ResetOnError))
        m_value = m_defaultValue;
    emit errorOccurred(code, message);
}

Token *MappedParameter::receiveToken()
{
    const Guard self(this);
    return setUp(Token::Create(storeResult(self), isHandlePartially() ? storeResult(self) : Token::Callback(),
                               failed(self), {}, {}),
                 true);
}

Token *MappedParameter::receiveToken(TokenPool *pool)
{
    const Guard self(this);
    Token *token = pool->createToken(storeResult(self), isHandlePartially() ? storeResult(self) : Token::Callback(),
                                     failed(self));
    return token ? setUp(token, true) : nullptr;
}

Token *MappedParameter::sendToken()
{
    return setUp(Token::Simple(sent(Guard(this)), failed(Guard(this))), false);
}

Token *MappedParameter::sendToken(TokenPool *pool)
{
    Token *token = pool->createToken(sent(Guard(this)), {}, failed(Guard(this)));
    return token ? setUp(token, false) : nullptr;
}

Token *MappedParameter::sendToken(TokenPool *pool, const QVariant &value)
{
    const Guard self(this);
    Token *token = pool->createToken(
        [self, value](Token *) {
            if (!self)
                return;
            self->setValue(value);
            emit self->valueSent();
        },
        {}, failed(self));
    return token ? CoreContent::SetupToken(token, m_address, m_key, Send, value) : nullptr;
}

Token *MappedParameter::setUp(Token *token, bool receive) const
{
    return receive ? CoreContent::SetupToken(token, m_address, m_key, Receive, QVariant(int(0)))
                   : CoreContent::SetupToken(token, m_address, m_key, Send, m_value);
}
