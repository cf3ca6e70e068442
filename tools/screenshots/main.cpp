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
#include "records/EventLogRecord.h"
#include "records/LogUtils.h"
#include "records/ParameterLogRecord.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "util/AccessUtils.h"
#include "ClippedTextFinder.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QListWidget>
#include <QRandomGenerator>
#include <cmath>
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

// A week of history before the demo: the three units every five minutes, the mains voltage following the day, unit
// 3's mains failing now and then with a transfer to battery, a fan alarm of unit 2.
void writeHistory(const QString &folder)
{
    QRandomGenerator random(2026);
    const qint64 now = QDateTime::currentSecsSinceEpoch() - 60;
    const qint64 start = now - 7 * 86400;
    QByteArray rows;
    QByteArray events;
    const auto event = [&events](qint64 time, int address, LogEvent code, quint8 status) {
        events += EventLogRecord(QDateTime::fromSecsSinceEpoch(time), quint8(address), code, status).toByteArray();
    };
    const LogEvent mains = LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::MainsVoltAbnormal));
    for (int address = 1; address <= 3; ++address)
        event(start, address, LogUtils::controllerStateEvent(ControllerStates::Online), EventStatus::AtStart);
    QVector<QPair<qint64, qint64>> outages;
    for (int day = 0; day < 7; day += 2) {
        const qint64 from = start + day * 86400 + 3600 * (8 + random.bounded(10));
        outages.append({from, from + 300 + random.bounded(1500)});
        event(from, 3, mains, EventStatus::Occur);
        event(from + 2, 3, LogUtils::controllerStateEvent(ControllerStates::AccMode), EventStatus::Occur);
        event(outages.last().second, 3, mains, EventStatus::Recover);
        event(outages.last().second + 2, 3, LogUtils::controllerStateEvent(ControllerStates::Online), EventStatus::Occur);
    }
    event(start + 4 * 86400 + 5000, 2, LogUtils::upsAlarmEvent(BitMask(UpsAlarmBits::FanFault)), EventStatus::Occur);
    for (qint64 t = start; t < now; t += 300) {
        const double day = std::sin(2 * M_PI * double(t % 86400) / 86400.0);
        for (int address = 1; address <= 3; ++address) {
            bool failed = false;
            for (const auto &outage : outages)
                failed = failed || (address == 3 && t >= outage.first && t < outage.second);
            ParameterLogRecord record;
            record.start(QDateTime::fromSecsSinceEpoch(t + address), quint8(address));
            for (unsigned long key = Keys::InVoltageA; key <= Keys::BackupTime; ++key)
                record.setValue(key, 50);
            const double mainsVolts = failed ? 0 : 229 - 4 * day + address + random.bounded(30) / 10.0;
            for (unsigned long key : {Keys::InVoltageA, Keys::InVoltageB, Keys::InVoltageC})
                record.setValue(key, mainsVolts + random.bounded(10) / 10.0);
            for (unsigned long key : {Keys::OutVoltageA, Keys::OutVoltageB, Keys::OutVoltageC})
                record.setValue(key, 230 + random.bounded(6) / 10.0);
            record.setValue(Keys::OutFrequency, 50.0);
            rows += record.toByteArray();
        }
    }
    QFile parameters(folder + QStringLiteral("/ParameterLog.bin"));
    QFile eventLog(folder + QStringLiteral("/EventLog.bin"));
    if (parameters.open(QIODevice::WriteOnly))
        parameters.write(rows);
    if (eventLog.open(QIODevice::WriteOnly))
        eventLog.write(events);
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
    writeHistory(data.path());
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
    const char *const names[] = {"scheme", "charts", "control", "eventlog", "parameterlog", "history", "settings"};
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
    for (int tab = 0; tab < tabs->count() && tab < 7; ++tab) {
        if (QLatin1String(names[tab]) == QLatin1String("history")) {
            // The week before, every unit.
            auto *units = tabs->widget(tab)->findChild<QListWidget *>(QStringLiteral("lwUnits"));
            for (int row = 0; units && row < units->count(); ++row)
                units->item(row)->setCheckState(Qt::Checked);
            auto *range = tabs->widget(tab)->findChild<QComboBox *>(QStringLiteral("cbRange"));
            if (range)
                range->setCurrentIndex(2);
        }
        if (QLatin1String(names[tab]) == QLatin1String("settings")) {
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
            if (QString(button->text()).remove(QLatin1Char('&')) == QStringLiteral("Filters..."))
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
