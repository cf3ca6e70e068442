/*
 * Installs both catalogues on the application, asking for each in the given locale before English
 * and returning the paths that loaded.
 */
#include "startup/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

bool load(QTranslator &translator, const QString &name)
{
    // Beside the program in a build, in the shared data folder of an installed one.
    const QString programDir = QCoreApplication::applicationDirPath();
    return translator.load(name) || translator.load(name, programDir)
           || translator.load(name, programDir + QStringLiteral("/../share/vantrel/translations"));
}

} // namespace

QStringList Translations::Install(QCoreApplication &app, const QString &localeName)
{
    QStringList loaded;
    for (const char *base : {"MirroxCore", "MirroxApp"}) {
        // The application is the parent and deletes the translator. It must outlive this call,
        // because installTranslator() keeps only the pointer.
        auto *translator = new QTranslator(&app);
        const QString baseName = QLatin1String(base);
        if (load(*translator, QStringLiteral("%1_%2").arg(baseName, localeName))
            || load(*translator, QStringLiteral("%1_en").arg(baseName)))
            loaded << translator->filePath();
        app.installTranslator(translator);
    }
    return loaded;
}
