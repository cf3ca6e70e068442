/*
 * Runs the whole desktop program inside a test against a simulated bus and returns once its pages
 * hold data. start() builds up in a fixed order: texts, simulator, settings file, program objects,
 * window, connection, polling, then waitForData(); a step found to have failed writes its reason
 * and ends it. The passwords are statics of AccessUtils, so they are set here and cleared on
 * destruction. setLevel() and tabs() go through m_objects and need start() to have created it.
 */
#include "DesktopSite.h"

#include "modbus/UpsSimulator.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/ParameterLogModel.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "startup/Translations.h"
#include "util/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

DesktopSite::DesktopSite() = default;

DesktopSite::~DesktopSite()
{
    // The program goes before the simulator it is connected to. m_dir is destroyed after this
    // body, so the settings folder outlasts the program that was given its path.
    m_objects.reset();
    m_simulator.reset();
    AccessUtils::MasterPassword.clear();
    AccessUtils::ServicerPassword.clear();
}

bool DesktopSite::start(QString *error)
{
    // The English texts, as the program shows them, not the source keys.
    if (Translations::Install(*QCoreApplication::instance(), QStringLiteral("en_US")).size() != 2) {
        *error = QStringLiteral("the English catalogues were not found");
        return false;
    }
    // Removed before the program objects exist, so that an earlier run's log files cannot meet the
    // row counts in waitForData(). A missing file only makes remove() return false, which is
    // ignored.
    QDir().mkpath(Utils::DefaultLocation);
    QFile::remove(EventLogModel::DefaultPath());
    QFile::remove(ParameterLogModel::DefaultPath());
    m_simulator = std::make_unique<UpsSimulator>(QStringList{QStringLiteral("--units"), QStringLiteral("1,2,3"),
                                                             QStringLiteral("--scenario"), QStringLiteral("fan-fault@2"),
                                                             QStringLiteral("--scenario"),
                                                             QStringLiteral("mains-failure=3@3")});
    if (!m_simulator->start()) {
        *error = QStringLiteral("the simulator did not start");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    QFile config(m_dir->filePath(QStringLiteral("config.ini")));
    // Pairs of address and name. The addresses match the simulator's --units, or waitForData()
    // would wait in vain for a unit to come online.
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("[Devices]\nDeviceVector=1, Server room, 2, Plant floor, 3, Reserve\n") < 0) {
        *error = QStringLiteral("the settings file could not be written");
        return false;
    }
    config.close();
    m_objects = std::make_unique<ApplicationObjects>(m_dir->path());
    // Rows sooner than any offered period would give them.
    m_objects->coreManager->setLoggingPeriod(1000);
    // setLevel() sends these same values back, so both are set before waitForData() enters the
    // Servicer level.
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_objects->applyStyleSheet();
    // A screen as large as the window wants: the offscreen one is 800 x 600.
    m_objects->mainWindow->setScreenRoom(QSize(4096, 4096));
    m_objects->mainWindow->show();
    if (!QTest::qWaitForWindowExposed(m_objects->mainWindow)) {
        *error = QStringLiteral("the window was not shown");
        return false;
    }
    m_objects->wdgConnection->setPort(m_simulator->port());
    m_objects->wdgConnection->btConnectClicked();
    if (!QTest::qWaitFor([this] { return m_objects->wdgConnection->isOpen(); }, 5000)) {
        *error = QStringLiteral("the simulator's port did not open");
        return false;
    }
    m_objects->timeManager->start(700);
    return waitForData(error);
}

bool DesktopSite::waitForData(QString *error)
{
    // Each wait has its own limit: 10 + 15 + 15 + 10 + 10 gives about 60 seconds at worst before
    // the last failure is reported. The event loop runs meanwhile, so polling goes on.
    DeviceModel *devices = m_objects->deviceModel;
    const auto fail = [error](const QString &what) {
        *error = what;
        return false;
    };
    if (!QTest::qWaitFor([devices] {
            return devices->device(0)->isOnline() && devices->device(1)->isOnline() && devices->device(2)->isOnline();
        }, 10000))
        return fail(QStringLiteral("the units did not answer"));
    // Both logs have rows and the pages their values.
    if (!QTest::qWaitFor([this] { return m_objects->coreManager->eventLogModel()->rowCount() > 3; }, 15000) ||
        !QTest::qWaitFor([this] { return m_objects->coreManager->parameterLogModel()->rowCount() > 3; }, 15000))
        return fail(QStringLiteral("the logs got no rows"));
    if (!setLevel(AccessLevel::Servicer))
        return fail(QStringLiteral("the Servicer level was not entered"));
    // Makes the pages current in turn before their values are waited for. The Servicer level stays
    // entered when start() returns.
    for (int tab = 0; tab < tabs()->count(); ++tab)
        tabs()->setCurrentIndex(tab);
    QWidget *window = m_objects->mainWindow;
    if (!QTest::qWaitFor([window] {
            auto *edit = window->findChild<QLineEdit *>(QStringLiteral("edOutVoltageA"));
            return edit && !edit->text().isEmpty();
        }, 10000))
        return fail(QStringLiteral("the Scheme page got no values"));
    if (!QTest::qWaitFor([window] {
            auto *capacity = window->findChild<QSpinBox *>(QStringLiteral("numOneBatteryCapacity"));
            return capacity && capacity->value() > 0;
        }, 10000))
        return fail(QStringLiteral("the Settings page got no values"));
    return true;
}

bool DesktopSite::setLevel(AccessLevel level)
{
    // Every level but Master, User included, goes with the Servicer password. The level is read
    // back afterwards, so a refused change gives false.
    const QString password = level == AccessLevel::Master ? AccessUtils::MasterPassword : AccessUtils::ServicerPassword;
    m_objects->coreManager->changeAccessLevel(level, password);
    // The pages follow the level through a queued signal.
    QTest::qWait(50);
    return m_objects->coreManager->accessLevel() == level;
}

QTabWidget *DesktopSite::tabs() const
{
    // Searched without a name, so this relies on the main tab widget being the first match.
    return m_objects->mainWindow->findChild<QTabWidget *>();
}
