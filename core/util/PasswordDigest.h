#pragma once

#include "MirroxCoreGlobal.h"

#include <QString>

// Salted, slow password digests in a self-describing text form: "pbkdf2-sha256$<iterations>$<salt>$<key>",
// salt and key in Base64.
class MIRROXCORE_EXPORT PasswordDigest
{
public:
    static constexpr int Iterations = 120000;

    static QString Create(const QString &password, int iterations = Iterations);
    static bool IsDigest(const QString &text);
    // The iteration count of a digest; 0 for anything else.
    static int IterationsOf(const QString &text);
    // True when the password matches the stored value, a digest or (written by hand) the clear text.
    static bool Matches(const QString &stored, const QString &password);
};
