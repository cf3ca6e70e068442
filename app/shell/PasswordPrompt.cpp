/*
 * Takes one line byte by byte from standard input, switching the terminal's echo off for the read
 * and putting the saved settings back afterwards.
 */
#include "shell/PasswordPrompt.h"

#include <QTextStream>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

bool PasswordPrompt::IsInteractive()
{
    return isatty(STDIN_FILENO) == 1;
}

QString PasswordPrompt::Read(const QString &prompt)
{
    const bool interactive = IsInteractive();
    termios saved{};
    if (interactive) {
        QTextStream(stderr) << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }

    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(static_cast<char>(c));
    // A line ended by CR LF still carries its CR, as the loop stops at the LF; one CR is dropped.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (interactive) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        QTextStream(stderr) << '\n';
    }
    return QString::fromStdString(line);
}
