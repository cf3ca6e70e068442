#pragma once

#include <QString>

// Reads a secret line from standard input, without echo when it is a terminal.
class PasswordPrompt
{
public:
    static bool IsInteractive();
    // The prompt goes to standard error and only on a terminal. The line is returned without its line end.
    static QString Read(const QString &prompt);
};
