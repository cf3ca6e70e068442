// Takes a picture of each page of the program at work: builds the program's objects, connects to the bus
// given, lets it poll for a while and saves one PNG per tab; texts that do not fit are listed and make the exit
// status 3. Run by scripts/screenshots.
// Usage: vantrel-screenshots PORT OUTPUT_DIR

#include "devices/DeviceModel.h"
#include "devices/WdgDevices.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "startup/Translations.h"
#include "shell/WdgConnection.h"
#include "records/CoreManager.h"
#include "util/AccessUtils.h"
#include "ClippedTextFinder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

void wait(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(milliseconds)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 3) {
        err << "usage: vantrel-screenshots PORT OUTPUT_DIR\n";
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);
    Translations::Install(app, QLocale::system().name());

    QTemporaryDir data;
    {
        QFile config(data.filePath(QStringLiteral("config.ini")));
        config.open(QIODevice::WriteOnly);
        config.write("[Devices]\nDeviceVector=1, Server room, 2, Plant floor, 3, Reserve\n"
                     "[ParameterLog]\nLoggingPeriod=5000\n");
    }
    ApplicationObjects objects(data.path());
    objects.applyStyleSheet();
    objects.wdgConnection->setPort(port);
    objects.mainWindow->show();
    objects.wdgConnection->btConnectClicked();

    // Long enough for a few polling ticks, logged rows and the mains failure of unit 3.
    wait(25000);
    auto *tabs = objects.mainWindow->findChild<QTabWidget *>();
    if (!tabs || !objects.wdgConnection->isOpen()) {
        err << "the program did not connect to " << port << '\n';
        return 1;
    }
    const char *const names[] = {"scheme", "charts", "control", "eventlog", "parameterlog", "settings"};
    int clipped = 0;
    // Writes the window's picture; what a real display's fonts cut off is reported too.
    const auto shoot = [&](const QString &name) {
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        if (!objects.mainWindow->grab().save(file)) {
            err << "cannot write " << file << '\n';
            return false;
        }
        const QList<ClippedText> texts = ClippedTextFinder::find(objects.mainWindow);
        if (!texts.isEmpty())
            err << name << ": texts that do not fit:\n" << ClippedTextFinder::describe(texts) << '\n';
        clipped += texts.size();
        return true;
    };
    for (int tab = 0; tab < tabs->count() && tab < 6; ++tab) {
        if (tab == 5) {
            // The settings at the level that shows them all; the password lives only in this process.
            AccessUtils::ServicerPassword = QStringLiteral("screenshots-only");
            objects.coreManager->changeAccessLevel(AccessLevel::Servicer, AccessUtils::ServicerPassword);
        }
        tabs->setCurrentIndex(tab);
        wait(tab == 1 ? 6000 : 3000);
        if (!shoot(QLatin1String(names[tab])))
            return 1;
        // The log pages once more with their filter panel open, where the table has the least room.
        QPushButton *filters = nullptr;
        for (QPushButton *button : tabs->currentWidget()->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Filters..."))
                filters = button;
        }
        if (filters) {
            filters->click();
            wait(1000);
            if (!shoot(QLatin1String(names[tab]) + QStringLiteral("-filters")))
                return 1;
            filters->click();
        }
    }
    return clipped == 0 ? 0 : 3;
}
