#pragma once

#include <QString>

// Reads a secret line from standard input, without echo when it is a terminal.
class PasswordPrompt
{
public:
    static bool IsInteractive();
    // The prompt goes to standard error and only on a terminal. The line is returned without its line end.
    static QString Read(const QString &prompt);
    // A new password, asked twice on a terminal; empty with a sentence in error when none was given or the
    // two differ.
    static QString ReadNew(const QString &prompt, QString *error);
    // Reads a new password for the Network UPS Tools user and stores its digest in the settings file; prints
    // the outcome on standard error and returns the exit status.
    static int StoreNutPassword(const QString &settingsFile, const QString &user);
};
