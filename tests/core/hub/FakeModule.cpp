/*
 * Answers open and close requests within the call, failing them with -1 if the flags say so, but
 * only stores tokens to execute, which the test then ends itself.
 */
#include "hub/FakeModule.h"

#include "async/Token.h"
#include "hub/CoreContent.h"

FakeModule::FakeModule(QObject *parent)
    : ConnectionModuleBase(parent)
{
}

void FakeModule::executeToken(Token *token)
{
    executed.append(token);
    // Guarded pointers turn null when a token is deleted, so failUnfinished can skip it; the raw
    // ones in executed cannot tell.
    m_kept.append(token);
    if (log)
        *log << QStringLiteral("read %1").arg(CoreContent(token).key());
}

void FakeModule::openConnection(Token *token)
{
    ++opens;
    if (failOpen) {
        token->setErrorOccurred(-1, QStringLiteral("Port could not be opened"));
        return;
    }
    m_connected = true;
    emit connectionOpened(token->attributes());
    token->setCompleted();
}

void FakeModule::closeConnection(Token *token)
{
    if (failClose) {
        token->setErrorOccurred(-1, QStringLiteral("close failed"));
        return;
    }
    m_connected = false;
    emit connectionClosed();
    token->setCompleted();
}

void FakeModule::failUnfinished()
{
    for (const QPointer<Token> &token : qAsConst(m_kept)) {
        if (token && !token->isCompleted() && token->errorCode() == 0)
            token->setErrorOccurred(-1, QStringLiteral("test over"));
    }
    m_kept.clear();
}
