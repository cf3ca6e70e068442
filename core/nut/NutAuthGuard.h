#pragma once

#include "MirroxCoreGlobal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>

class NutUserList;

// Checks the credentials clients give, in a pool thread so that the slow digest never holds up polling. An
// unknown user costs the same digest as a wrong password, so that the answer's timing does not tell which
// names exist; an address that fails too often in a while is refused without a check until it has waited.
class MIRROXCORE_EXPORT NutAuthGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int AllowedFailures = 5;
    static constexpr int WindowMs = 60000;
    // Addresses remembered at most; beyond that the oldest failures are forgotten.
    static constexpr int MaxAddresses = 1024;

    explicit NutAuthGuard(const NutUserList *users, QObject *parent = nullptr);

    // Makes the decoy for the users' digests ahead, so that the first unknown name costs no more than the others.
    void prepare();

    // Calls done(valid) later, in this object's thread, unless context is gone by then.
    void check(const QString &address, const QString &user, const QString &password, QObject *context,
               const std::function<void(bool valid)> &done);
    bool isBlocked(const QString &address) const;

private:
    void recordFailure(const QString &address);

    const NutUserList *m_users;
    QElapsedTimer m_clock;
    // Times of the recent failures of each address, oldest first.
    QHash<QString, QVector<qint64>> m_failures;
};
