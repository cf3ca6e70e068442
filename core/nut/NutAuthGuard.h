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
// names exist; an address that fails too often in a while is refused without a check until it has waited. A check
// under way counts as a failure until it has passed, so that attempts made in parallel cannot outnumber the limit.
class MIRROXCORE_EXPORT NutAuthGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int AllowedFailures = 5;
    static constexpr int WindowMs = 60000;
    // Addresses remembered at most; beyond that the oldest failures are forgotten.
    static constexpr int MaxAddresses = 1024;
    // Refusals of an address are reported at most this often; those in between are counted in the next report.
    static constexpr int ReportIntervalMs = 60000;

    explicit NutAuthGuard(const NutUserList *users, QObject *parent = nullptr);

    // Makes the decoy for the users' digests ahead, so that the first unknown name costs no more than the others.
    void prepare();

    // Calls done(valid) later, in this object's thread, unless context is gone by then.
    void check(const QString &address, const QString &user, const QString &password, QObject *context,
               const std::function<void(bool valid)> &done);
    bool isBlocked(const QString &address) const;

signals:
    // A sentence for the operator: a login refused, or an address locked out, with the peer's address.
    void refusalReported(const QString &report);

private:
    // Counts an attempt as failed from now on, and returns its time; passed() takes it back.
    qint64 recordFailure(const QString &address);
    void passed(const QString &address, qint64 at);
    void report(const QString &address, const QString &user, bool lockedOut);

    struct Reported
    {
        qint64 at = 0;
        int suppressed = 0;
    };

    const NutUserList *m_users;
    QElapsedTimer m_clock;
    // Times of the recent failures of each address, oldest first.
    QHash<QString, QVector<qint64>> m_failures;
    QHash<QString, Reported> m_reported;
};
