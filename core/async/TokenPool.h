#pragma once

#include "MirroxCoreGlobal.h"
#include "async/Token.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>

// A batch of tokens and nested pools. Reports completed() (nothing failed) and finished() (everything
// ended) once, then runs its callback a turn later and deletes itself. It does not own its tokens.
class MIRROXCORE_EXPORT TokenPool : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(TokenPool *)>;

    static TokenPool *Create(const Callback &finished);

    Token *createToken(const Token::Callback &completed, const Token::Callback &partiallyCompleted = {},
                       const Token::ErrorCallback &errorOccurred = {},
                       const Token::DebugCallback &debugReceived = {});
    TokenPool *createChildPool(const Callback &finished = {});
    void setConstructed();
    QVector<Token *> tokens() const;
    void createResources(const QStringList &names);

    bool isConstructed() const { return m_constructed; }
    bool isFullyConstructed() const { return m_fullyConstructed; }
    bool isCompleted() const { return m_completed; }
    bool isFinished() const { return m_finished; }

signals:
    void completed();
    void finished();
    void constructed();
    void fullyConstructed();
    void tryDelete();

private:
    explicit TokenPool(const Callback &finished);

    void incCounters();
    void incConstructedCounter();
    void decCompletedCounter();
    void decFinishedCounter();
    void decConstructedCounter();
    void checkFullyConstructed();
    void checkFinished();

    QVector<Token *> m_tokens;
    // Children delete themselves after finishing, possibly before this pool is asked for its tokens.
    QVector<QPointer<TokenPool>> m_childPools;
    QVariantMap m_resources;
    bool m_constructed = false;
    bool m_fullyConstructed = false;
    bool m_completed = false;
    bool m_finished = false;
    int m_unfinished = 0;
    int m_uncompleted = 0;
    int m_unconstructed = 0;
};
