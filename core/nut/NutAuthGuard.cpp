#include "nut/NutAuthGuard.h"

#include "nut/NutUserList.h"
#include "util/PasswordDigest.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace {

// A digest no password matches, with the cost of the real ones; made once for each iteration count.
QString decoyDigest(int iterations)
{
    // A standard mutex, which ThreadSanitizer sees, unlike Qt's.
    static std::mutex mutex;
    // Kept to the end of the process: a pool thread may still be using it while statics are destroyed.
    static auto *digests = new QHash<int, QString>;
    const std::lock_guard<std::mutex> locker(mutex);
    auto found = digests->find(iterations);
    if (found == digests->end())
        found = digests->insert(iterations, PasswordDigest::Create(QStringLiteral("decoy \x01 never typed"), iterations));
    return *found;
}

} // namespace

NutAuthGuard::NutAuthGuard(const NutUserList *users, QObject *parent)
    : QObject(parent)
    , m_users(users)
{
    m_clock.start();
}

void NutAuthGuard::prepare()
{
    const int iterations = m_users->digestIterations();
    QtConcurrent::run([iterations] { decoyDigest(iterations); });
}

bool NutAuthGuard::isBlocked(const QString &address) const
{
    const auto found = m_failures.constFind(address);
    if (found == m_failures.constEnd())
        return false;
    const qint64 now = m_clock.elapsed();
    const auto recent = std::count_if(found->cbegin(), found->cend(),
                                      [now](qint64 time) { return now - time < WindowMs; });
    return recent >= AllowedFailures;
}

void NutAuthGuard::check(const QString &address, const QString &user, const QString &password, QObject *context,
                         const std::function<void(bool)> &done)
{
    QPointer<QObject> alive(context);
    if (isBlocked(address)) {
        report(address, user, true);
        QMetaObject::invokeMethod(
            this, [alive, done] { if (alive) done(false); }, Qt::QueuedConnection);
        return;
    }
    // Counted before the digest is made, so that parallel attempts see each other.
    const qint64 at = recordFailure(address);
    const bool known = m_users->contains(user);
    const QString digest = known ? m_users->user(user).digest : QString();
    const int iterations = m_users->digestIterations();
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, address, user, at, alive, done] {
        const bool valid = watcher->result();
        watcher->deleteLater();
        if (valid)
            passed(address, at);
        else
            report(address, user, false);
        if (alive)
            done(valid);
    });
    watcher->setFuture(QtConcurrent::run([known, digest, password, iterations] {
        const bool matches = PasswordDigest::Matches(known ? digest : decoyDigest(iterations), password);
        return known && matches;
    }));
}

qint64 NutAuthGuard::recordFailure(const QString &address)
{
    const qint64 now = m_clock.elapsed();
    if (!m_failures.contains(address) && m_failures.size() >= MaxAddresses) {
        // Forget the address whose last failure is the oldest.
        auto oldest = m_failures.begin();
        for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
            if (it->isEmpty() || (!oldest->isEmpty() && it->last() < oldest->last()))
                oldest = it;
        }
        m_reported.remove(oldest.key());
        m_failures.erase(oldest);
    }
    QVector<qint64> &times = m_failures[address];
    times.append(now);
    while (times.size() > AllowedFailures)
        times.removeFirst();
    return now;
}

void NutAuthGuard::passed(const QString &address, qint64 at)
{
    const auto found = m_failures.find(address);
    if (found == m_failures.end())
        return;
    found->removeOne(at);
    if (found->isEmpty())
        m_failures.erase(found);
}

void NutAuthGuard::report(const QString &address, const QString &user, bool lockedOut)
{
    const qint64 now = m_clock.elapsed();
    const auto found = m_reported.find(address);
    if (found != m_reported.end() && now - found->at < ReportIntervalMs) {
        ++found->suppressed;
        return;
    }
    const int suppressed = found != m_reported.end() ? found->suppressed : 0;
    if (found == m_reported.end() && m_reported.size() >= MaxAddresses) {
        for (auto it = m_reported.begin(); it != m_reported.end();)
            it = now - it->at >= ReportIntervalMs ? m_reported.erase(it) : std::next(it);
        if (m_reported.size() >= MaxAddresses)
            m_reported.erase(std::min_element(m_reported.begin(), m_reported.end(),
                                              [](const Reported &a, const Reported &b) { return a.at < b.at; }));
    }
    m_reported.insert(address, {now, 0});
    // The name is the client's: shown only when it is one a user may have.
    const QString name = NutUserList::IsValidName(user) ? user : tr("(not a user name)");
    QString sentence = lockedOut
                           ? tr("Network UPS Tools login as \"%1\" from %2 refused: %3 failures within a minute")
                                 .arg(name, address)
                                 .arg(AllowedFailures)
                           : tr("Network UPS Tools login as \"%1\" from %2 refused: wrong user name or password")
                                 .arg(name, address);
    if (suppressed > 0)
        sentence += tr(" (%n more refused since the last report)", nullptr, suppressed);
    emit refusalReported(sentence);
}
