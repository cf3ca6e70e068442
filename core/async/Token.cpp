/*
 * Builds self-deleting operation objects on the heap and carries their outcome from whichever
 * thread reports it to the callbacks given at creation. The factories all end in Create, which
 * wires the queued handlers. The setters that report an outcome first pass through handedOver; in
 * the owning thread they store the state and emit, and the handler calls the callback on a later
 * turn of the event loop. The owning thread therefore needs a running event loop, otherwise
 * neither callback nor deletion happens.
 */
#include "async/Token.h"

#include <QPointer>
#include <QThread>

Token::Token()
    : QObject(nullptr)
    , m_attributes(new QVariantMap)
{
    static const int registered = qRegisterMetaType<Token *>("Token*");
    Q_UNUSED(registered)
}

Token::~Token()
{
    delete m_attributes;
}

// The completed, errorOccurred and tryDelete handlers delete the token even when their callback is
// empty, so a caller passing {} still gets the cleanup.
Token *Token::Create(const Callback &completed, const Callback &partiallyCompleted,
                     const ErrorCallback &errorOccurred, const Callback &tryDelete,
                     const DebugCallback &debugReceived)
{
    auto *token = new Token;
    token->connectCompleted(completed);
    token->connectErrorOccurred(errorOccurred);
    token->connectPartiallyCompleted(partiallyCompleted);
    token->connectTryDelete(tryDelete);
    token->connectDebugReceived(debugReceived);
    return token;
}

Token *Token::Simple(const Callback &completed, const ErrorCallback &errorOccurred,
                     const DebugCallback &debugReceived)
{
    return Create(completed, {}, errorOccurred, {}, debugReceived);
}

Token *Token::Trier(const Callback &completed, const DebugCallback &debugReceived)
{
    return Create(completed, {}, {}, {}, debugReceived);
}

// Failure is reported through the same callback as success; code and message are not passed on,
// but can be read from the token. An empty callback is not wrapped, since calling an empty
// std::function throws.
Token *Token::Guarantee(const Callback &completed, const DebugCallback &debugReceived)
{
    ErrorCallback onError;
    if (completed)
        onError = [completed](Token *token, int, const QString &) { completed(token); };
    return Create(completed, {}, onError, {}, debugReceived);
}

Token *Token::Empty(const DebugCallback &debugReceived)
{
    return Create({}, {}, {}, {}, debugReceived);
}

// Merges rather than replaces: a key present in both takes the source's value, and keys only in
// the destination stay.
void Token::CopyAttributes(const Token *source, Token *destination)
{
    const QVariantMap &from = *source->m_attributes;
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        destination->m_attributes->insert(it.key(), it.value());
}

// Errors and debug messages of the child are passed up to this token, while success goes only to
// the given callback, which must finish the parent itself. The attributes are copied once, so
// later changes on either side are not shared.
Token *Token::child(const Callback &completed)
{
    // The parent may be abandoned by its owner while the child is under way; never touch a dead one.
    QPointer<Token> parent(this);
    Token *token = Create(
        completed, {},
        [parent](Token *, int code, const QString &message) {
            if (parent)
                parent->setErrorOccurred(code, message);
        },
        {},
        [parent](Token *, const QString &message) {
            if (parent)
                parent->setDebugReceived(message);
        });
    CopyAttributes(this, token);
    return token;
}

Token *Token::child()
{
    QPointer<Token> parent(this);
    return child([parent](Token *) {
        if (parent)
            emit parent->completed();
    });
}

// The queued finish calls the same setter again; it then runs in the owning thread, where this
// returns false and the setter goes on. With the token as context, the event is dropped if the
// token is deleted first.
bool Token::handedOver(const std::function<void()> &finish)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
    return true;
}

void Token::setCompleted()
{
    if (handedOver([this] { setCompleted(); }))
        return;
    m_completed = true;
    emit completed();
}

void Token::setCompleted(const QVariant &value)
{
    if (handedOver([this, value] { setCompleted(value); }))
        return;
    // Stored before the signal, so that a handler finds the value in result().
    m_result = value;
    setCompleted();
}

void Token::setCompleted(const QByteArray &bytes)
{
    setCompleted(QVariant(bytes));
}

void Token::setPartiallyCompleted()
{
    if (handedOver([this] { setPartiallyCompleted(); }))
        return;
    m_partial = true;
    emit partiallyCompleted();
}

void Token::setPartiallyCompleted(const QVariant &value)
{
    if (handedOver([this, value] { setPartiallyCompleted(value); }))
        return;
    m_result = value;
    setPartiallyCompleted();
}

void Token::setPartiallyCompleted(const QByteArray &bytes)
{
    setPartiallyCompleted(QVariant(bytes));
}

void Token::setPartiallyHandled()
{
    m_partial = false;
    emit partiallyHandled();
}

void Token::setErrorOccurred(int code, const QString &message)
{
    if (handedOver([this, code, message] { setErrorOccurred(code, message); }))
        return;
    m_errorOccurred = true;
    m_errorCode = code;
    m_errorMessage = message;
    emit errorOccurred(code, message);
}

void Token::setDebugReceived(const QString &message)
{
    if (handedOver([this, message] { setDebugReceived(message); }))
        return;
    m_debugMessage = message;
    emit debugReceived(message);
}

void Token::setResult(const QVariant &value)
{
    m_result = value;
}

void Token::setResult(const QByteArray &bytes)
{
    m_result = QVariant(bytes);
}

// The callback may use the token but must not keep it, as deletion follows.
void Token::connectCompleted(const Callback &callback)
{
    connect(this, &Token::completed, this, [this, callback] {
        if (callback)
            callback(this);
        deleteLater();
    }, Qt::QueuedConnection);
}

void Token::connectErrorOccurred(const ErrorCallback &callback)
{
    connect(this, &Token::errorOccurred, this, [this, callback](int code, const QString &message) {
        if (callback)
            callback(this, code, message);
        deleteLater();
    }, Qt::QueuedConnection);
}

// No deletion here, so a token can report partial results repeatedly before it ends.
void Token::connectPartiallyCompleted(const Callback &callback)
{
    connect(this, &Token::partiallyCompleted, this, [this, callback] {
        if (callback)
            callback(this);
        setPartiallyHandled();
    }, Qt::QueuedConnection);
}

void Token::connectTryDelete(const Callback &callback)
{
    connect(this, &Token::tryDelete, this, [this, callback] {
        if (callback)
            callback(this);
        deleteLater();
    }, Qt::QueuedConnection);
}

void Token::connectDebugReceived(const DebugCallback &callback)
{
    if (!callback)
        return;
    connect(this, &Token::debugReceived, this, [this, callback](const QString &message) {
        callback(this, message);
    }, Qt::QueuedConnection);
}
