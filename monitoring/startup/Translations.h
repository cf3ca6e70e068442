#pragma once

#include <QStringList>

class QCoreApplication;

// The program's two translation catalogues, "MirroxCore" and "MirroxApp".
class Translations
{
public:
    // Installs a catalogue of each for the locale name (e.g. "de_DE"), looked up in the working directory and
    // then beside the executable; where the locale has none, the English one. Returns the files loaded.
    static QStringList Install(QCoreApplication &app, const QString &localeName);
};
