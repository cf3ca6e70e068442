#pragma once

#include "hub/ConnectionModuleBase.h"

#include <QPointer>
#include <QStringList>
#include <QVector>

class Token;

// A connection module that answers opens and closes at once and keeps the tokens it is given.
class FakeModule : public ConnectionModuleBase
{
    Q_OBJECT

public:
    explicit FakeModule(QObject *parent = nullptr);

    void executeToken(Token *token) override;
    void openConnection(Token *token) override;
    void closeConnection(Token *token) override;

    // Fails every kept token that has not ended, so that its pool can finish and nothing outlives the test.
    void failUnfinished();

    bool failOpen = false;
    bool failClose = false;
    int opens = 0;
    QVector<Token *> executed;
    QStringList *log = nullptr; // gets "read <key>" for every executed token

private:
    QVector<QPointer<Token>> m_kept;

};
