/*
 * Forwards opening, closing and tokens to one module at a time, chosen by type in openConnection,
 * and counts the exchanges still under way. A module must be registered and opened before tokens
 * are executed; without a current one, tokens are failed at once with code -1. The stored signal
 * connections follow the current module and are dropped when it closes or another open begins.
 */
#include "hub/ConnectionHub.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "hub/ConnectionModuleBase.h"

#include <QPointer>

namespace {
const char *const WrongConnectionType = "Wrong connection type";
}

ConnectionHub::ConnectionHub(QObject *parent)
    : QObject(parent)
{
}

void ConnectionHub::registerConnectionModule(int type, ConnectionModuleBase *module)
{
    m_modules.insert(type, module);
}

void ConnectionHub::openConnection(int type, Token *token)
{
    ConnectionModuleBase *module = m_modules.value(type, nullptr);
    if (!module) {
        token->setErrorOccurred(-1, QString::fromLatin1(WrongConnectionType));
        return;
    }
    // Set before the outcome is known, so m_current names the module last asked to open, even if
    // that fails.
    m_current = module;
    // A retry after a failed open must not forward every module signal twice.
    disconnectModule();
    connectModule(module);
    module->openConnection(token);
}

void ConnectionHub::closeConnection(Token *token)
{
    if (!m_current) {
        token->setErrorOccurred(-1, QString::fromLatin1(WrongConnectionType));
        return;
    }
    // The module's connectionClosed() comes while it finishes the child, before this queued callback,
    // so it still reaches our listeners.
    const QPointer<ConnectionHub> self(this);
    // A failed close reaches the token through child(); this callback is then not run and the
    // module stays current.
    Token *child = token->child([self, token](Token *) {
        if (!self) {
            token->setErrorOccurred(-1, QStringLiteral("connection hub deleted"));
            return;
        }
        self->disconnectModule();
        self->m_current = nullptr;
        token->setCompleted();
    });
    m_current->closeConnection(child);
}

void ConnectionHub::executeToken(Token *token)
{
    if (!m_current) {
        // Left unfinished, the token would never report nor be deleted.
        token->setErrorOccurred(-1, QString::fromLatin1(WrongConnectionType));
        return;
    }
    // A token ends once, completed or failed, possibly in the worker's thread.
    exchangeBegun();
    // Queued to the hub, so m_pending changes only in its thread, provided tokens are also handed
    // over there.
    connect(token, &Token::completed, this, &ConnectionHub::exchangeEnded, Qt::QueuedConnection);
    connect(token, &Token::errorOccurred, this, &ConnectionHub::exchangeEnded, Qt::QueuedConnection);
    m_current->executeToken(token);
}

void ConnectionHub::executeTokenPool(TokenPool *pool)
{
    const QVector<Token *> tokens = pool->tokens();
    if (!m_current) {
        for (Token *token : tokens)
            token->setErrorOccurred(-1, QString::fromLatin1(WrongConnectionType));
        return;
    }
    emit executeStarted();
    // A finished pool will not emit finished() again; counted, it would stay pending for good.
    if (!pool->isFinished()) {
        exchangeBegun();
        connect(pool, &TokenPool::finished, this, &ConnectionHub::exchangeEnded, Qt::QueuedConnection);
    }
    for (Token *token : tokens)
        m_current->executeToken(token);
    // Says that all tokens were handed over, not that their exchanges ended.
    emit executeFinished();
}

void ConnectionHub::exchangeBegun()
{
    // With two exchanges the count goes 0, 1, 2, 1, 0: true is emitted on the first step and false
    // on the last.
    if (m_pending++ == 0)
        emit exchangesPending(true);
}

void ConnectionHub::exchangeEnded()
{
    if (m_pending > 0 && --m_pending == 0)
        emit exchangesPending(false);
}

void ConnectionHub::connectModule(ConnectionModuleBase *module)
{
    m_moduleConnections = {
        connect(module, &ConnectionModuleBase::connectionOpened, this, &ConnectionHub::connectionOpened),
        connect(module, &ConnectionModuleBase::connectionClosed, this, &ConnectionHub::connectionClosed),
        connect(module, &ConnectionModuleBase::disconnected, this, &ConnectionHub::disconnected),
        connect(module, &ConnectionModuleBase::reconnected, this, &ConnectionHub::reconnected),
    };
}

void ConnectionHub::disconnectModule()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_moduleConnections))
        disconnect(connection);
    m_moduleConnections.clear();
}
