#include "util/PasswordDigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltSize = 16;
constexpr int KeySize = 32;
// A hand-edited iteration count must not freeze the program.
constexpr int MaxIterations = 10000000;

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
    bool valid = false;
};

Parsed parse(const QString &text)
{
    Parsed parsed;
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return parsed;
    bool ok = false;
    parsed.iterations = parts.at(1).toInt(&ok);
    if (!ok || parsed.iterations < 1 || parsed.iterations > MaxIterations)
        return parsed;
    parsed.salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    parsed.key = QByteArray::fromBase64(parts.at(3).toLatin1());
    parsed.valid = !parsed.salt.isEmpty() && parsed.key.size() == KeySize;
    return parsed;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              KeySize);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QString PasswordDigest::Create(const QString &password, int iterations)
{
    iterations = qBound(1, iterations, MaxIterations);
    QVector<quint32> words(SaltSize / int(sizeof(quint32)));
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char *>(words.constData()), SaltSize);
    const QByteArray key = derive(password, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PasswordDigest::IsDigest(const QString &text)
{
    return parse(text).valid;
}

int PasswordDigest::IterationsOf(const QString &text)
{
    const Parsed parsed = parse(text);
    return parsed.valid ? parsed.iterations : 0;
}

bool PasswordDigest::Matches(const QString &stored, const QString &password)
{
    if (stored.isEmpty())
        return false;
    const Parsed parsed = parse(stored);
    if (parsed.valid)
        return equalInConstantTime(derive(password, parsed.salt, parsed.iterations), parsed.key);
    // Comparing digests keeps the time independent of where the texts differ and of their lengths.
    return equalInConstantTime(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256),
                               QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256));
}
