/*
 * Counts down the tokens and child pools of a batch and reports when all have ended. Each new
 * member raises m_unfinished and m_uncompleted; success lowers both, failure only the first.
 * Members are added first and setConstructed() is called last: until that has happened here and in
 * every child pool, the end is not reported, even if nothing is left unfinished.
 */
#include "async/TokenPool.h"

TokenPool::TokenPool(const Callback &onFinished)
    : QObject(nullptr)
{
    connect(this, &TokenPool::finished, this, [this, onFinished] {
        if (onFinished)
            onFinished(this);
        deleteLater();
    }, Qt::QueuedConnection);
}

TokenPool *TokenPool::Create(const Callback &finished)
{
    return new TokenPool(finished);
}

Token *TokenPool::createToken(const Token::Callback &completed, const Token::Callback &partiallyCompleted,
                              const Token::ErrorCallback &errorOccurred,
                              const Token::DebugCallback &debugReceived)
{
    // A batch that is closed takes no more members; the caller gets null.
    if (m_constructed)
        return nullptr;

    Token *token = Token::Create(
        [this, completed](Token *t) {
            if (completed)
                completed(t);
            // Lowered before m_unfinished, because checkFinished() reads it as soon as that
            // reaches zero. With two tokens of which one fails, m_unfinished ends at 0 and
            // m_uncompleted at 1, so finished() comes without completed().
            decCompletedCounter();
            decFinishedCounter();
        },
        partiallyCompleted,
        [this, errorOccurred](Token *t, int code, const QString &message) {
            if (errorOccurred)
                errorOccurred(t, code, message);
            decFinishedCounter();
        },
        {}, debugReceived);
    m_tokens.append(token);
    incCounters();
    return token;
}

TokenPool *TokenPool::createChildPool(const Callback &finished)
{
    if (m_constructed)
        return nullptr;

    TokenPool *child = Create({});
    // These are direct calls within one thread: the child emits fullyConstructed, then completed,
    // then finished, and the counters here fall in that order.
    connect(child, &TokenPool::fullyConstructed, this, &TokenPool::decConstructedCounter);
    connect(child, &TokenPool::finished, this, [this, child, finished] {
        if (finished)
            finished(child);
        decFinishedCounter();
        child->deleteLater();
    });
    connect(child, &TokenPool::completed, this, &TokenPool::decCompletedCounter);
    m_childPools.append(child);
    incConstructedCounter();
    incCounters();
    return child;
}

void TokenPool::setConstructed()
{
    m_constructed = true;
    emit constructed();
    if (m_unconstructed == 0)
        checkFullyConstructed();
}

QVector<Token *> TokenPool::tokens() const
{
    QVector<Token *> all;
    for (const QPointer<TokenPool> &child : m_childPools) {
        if (child)
            all += child->tokens();
    }
    all += m_tokens;
    return all;
}

void TokenPool::createResources(const QStringList &names)
{
    for (const QString &name : names)
        m_resources.insert(name, QVariant());
}

void TokenPool::incCounters()
{
    ++m_unfinished;
    ++m_uncompleted;
}

void TokenPool::incConstructedCounter()
{
    ++m_unconstructed;
}

void TokenPool::decCompletedCounter()
{
    --m_uncompleted;
}

void TokenPool::decFinishedCounter()
{
    --m_unfinished;
    checkFinished();
}

void TokenPool::decConstructedCounter()
{
    --m_unconstructed;
    if (m_constructed && m_unconstructed == 0)
        checkFullyConstructed();
}

void TokenPool::checkFullyConstructed()
{
    m_fullyConstructed = true;
    emit fullyConstructed();
    checkFinished();
}

void TokenPool::checkFinished()
{
    // m_finished lets the signals out once only, although both a last token and a last
    // setConstructed() can lead here.
    if (!m_fullyConstructed || m_unfinished != 0 || m_finished)
        return;
    m_finished = true;
    if (m_uncompleted == 0) {
        m_completed = true;
        emit completed();
    }
    emit finished();
}
