/*
 * Reads a password from standard input and stores it for a user of the Network UPS Tools server.
 * StoreNutPassword checks the user name before asking, then gets the password from ReadNew, which
 * calls Read once for piped input and twice at a terminal. An empty string means no usable
 * password, so an empty one cannot be set. Prompts and messages go to standard error.
 */
#include "startup/PasswordPrompt.h"

#include "nut/NutUserSettings.h"
#include "util/IniSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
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
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before echo went
        // off do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }

    std::string line;
    // c is an int so that EOF stays distinct from every byte value. End of input ends the line as
    // a newline does.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(static_cast<char>(c));
    // A line ending in CR LF leaves one CR behind: "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (interactive) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // With echo off the Enter key moves no cursor, so the line is ended here.
        QTextStream(stderr) << '\n';
    }
    return QString::fromStdString(line);
}

QString PasswordPrompt::ReadNew(const QString &prompt, QString *error)
{
    const QString password = Read(prompt);
    if (password.isEmpty()) {
        *error = QCoreApplication::translate("PasswordPrompt", "No password given; nothing was stored.");
        return QString();
    }
    // Piped input carries the password once; a second Read would take the next line or hit end of
    // input.
    if (IsInteractive()) {
        const QString again = Read(QCoreApplication::translate("PasswordPrompt", "Repeat it: "));
        if (again != password) {
            *error = QCoreApplication::translate("PasswordPrompt", "The passwords differ; nothing was stored.");
            return QString();
        }
    }
    return password;
}

int PasswordPrompt::StoreNutPassword(const QString &settingsFile, const QString &user)
{
    QTextStream err(stderr);
    if (!NutUserList::IsValidName(user)) {
        err << QCoreApplication::translate("PasswordPrompt",
                                           "\"%1\" is not a user name: use letters, digits, dots, dashes and "
                                           "underscores.")
                   .arg(user)
            << '\n';
        // 2 means a refused user name; 1 means no password or a failed store.
        return 2;
    }
    QString error;
    const QString password = ReadNew(
        QCoreApplication::translate("PasswordPrompt", "New Network UPS Tools password of %1: ").arg(user), &error);
    if (password.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    IniSettings settings(QFileInfo(settingsFile).absoluteFilePath());
    if (!NutUserSettings::StorePassword(settings, user, password)) {
        err << QCoreApplication::translate("PasswordPrompt", "The password could not be stored in %1.")
                   .arg(settings.fileName())
            << '\n';
        return 1;
    }
    err << QCoreApplication::translate("PasswordPrompt",
                                       "The password of %1 was stored. Give the user a role (Users\\%1\\Upsmon) "
                                       "or instant commands (Users\\%1\\InstantCommands) in the NutServer group.")
               .arg(user)
        << '\n';
    return 0;
}
