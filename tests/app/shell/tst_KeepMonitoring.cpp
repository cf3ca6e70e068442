/*
 * Builds the application's objects inside the test and checks what closing or quitting does to the
 * window, the polling and the desktop notifications. Where units are watched, a simulator is
 * started first, because its port is needed to connect. The questions of the window are replaced
 * by lambdas that count and answer, so no dialog waits for a person. The expectations hold for a
 * desktop without a system tray, where a window that should go on monitoring is minimized and
 * stays visible.
 */
#include "modbus/UpsSimulator.h"

#include "devices/AlertPolicy.h"
#include "devices/DeviceModel.h"
#include "messages/MessageHandler.h"
#include "pages/WdgSettings.h"
#include "params/TimeManager.h"
#include "records/CoreManager.h"
#include "records/ParameterLogModel.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/TrayNotifier.h"
#include "shell/WdgConnection.h"
#include "util/IniSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window closed while the program goes on watching, and alerts told on the desktop.
class TstKeepMonitoring : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxIsTheSetting();
    void closingWithTheSettingOffEndsTheProgram();
    void closingWithTheSettingOnKeepsPollingAndAlerting();
    void closingWhileConnectedAsks_data();
    void closingWhileConnectedAsks();
    void quitWhileConnectedAsks();
    void quitIsInTheWindow();

private:
    // Connects as a user would: the port is entered first, then the button is clicked. True as
    // soon as the polling timer runs, false if it does not within 5 s.
    bool connectTo(ApplicationObjects &objects, const QString &port)
    {
        objects.wdgConnection->setPort(port);
        objects.mainWindow->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
        return QTest::qWaitFor([&] { return objects.timeManager->isActive(); }, 5000);
    }
};

void TstKeepMonitoring::checkBoxIsTheSetting()
{
    QTemporaryDir dir;
    {
        // The inner scope destroys these objects before the second set is built on the same
        // folder, so the value found then can only come from what was stored.
        ApplicationObjects objects(dir.path());
        auto *box = objects.mainWindow->findChild<QCheckBox *>(QStringLiteral("chbKeepMonitoring"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Keep monitoring in the tray when the window is closed"));
        QVERIFY(!box->isChecked());
        QVERIFY(!MwDesktop::KeepsMonitoring(*objects.settings));
        box->click();
        QVERIFY(MwDesktop::KeepsMonitoring(*objects.settings));
    }
    // Kept across starts.
    ApplicationObjects objects(dir.path());
    QVERIFY(objects.mainWindow->findChild<QCheckBox *>(QStringLiteral("chbKeepMonitoring"))->isChecked());
}

void TstKeepMonitoring::closingWithTheSettingOffEndsTheProgram()
{
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    // Nothing is watched yet: nothing to ask.
    objects.mainWindow->setCloseQuestion([](QWidget *, bool) {
        // QFAIL contains a plain return, which does not compile in a lambda returning a
        // CloseChoice; the inner lambda, returning nothing, takes it.
        [] { QFAIL("asked without a connection"); }();
        return MwDesktop::CloseChoice::Stay;
    });
    objects.mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(objects.mainWindow));
    // Accepted by the only window that ends the program when it closes (the event loop quits on it).
    QVERIFY(objects.mainWindow->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(objects.mainWindow->close());
    QVERIFY(!objects.mainWindow->isVisible());
}

void TstKeepMonitoring::closingWithTheSettingOnKeepsPollingAndAlerting()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("3"), QStringLiteral("--scenario"),
                            QStringLiteral("mains-failure=6@3")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    objects.coreManager->setLoggingPeriod(5000);
    // The name and address given here are what the notification text is matched against further
    // down.
    objects.deviceModel->addDevice(3, QStringLiteral("Reserve"));
    objects.mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(objects.mainWindow));
    QVERIFY(connectTo(objects, simulator.port()));
    objects.timeManager->start(1000);
    // Switched on after the window was built, so closing must go by the present setting and not by
    // its value at start.
    MwDesktop::SetKeepsMonitoring(*objects.settings, true);

    // Refused: without a tray here, the window goes to the task bar instead.
    QVERIFY(!objects.mainWindow->close());
    QVERIFY(objects.mainWindow->isMinimized());
    QVERIFY(objects.timeManager->isActive());

    // Rows keep arriving in the parameter log, and the mains failure is told.
    QSignalSpy notified(objects.trayNotifier, &TrayNotifier::notified);
    // Growth is measured from the size after closing, so rows written earlier do not count: an
    // increase of at least 2 * 31 = 62 bytes is needed. A file that does not exist yet has size 0.
    const QString log = dir.filePath(QStringLiteral("ParameterLog.bin"));
    const qint64 before = QFileInfo(log).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(log).size() >= before + 2 * 31, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(notified.cbegin(), notified.cend(),
                    [](const QList<QVariant> &arguments) {
                        // Each entry of the spy holds the arguments of one notification: the text
                        // is at index 1, the icon at index 2. Other notifications may arrive as
                        // well, so any match will do.
                        return arguments.at(1).toString().startsWith(
                                   QStringLiteral("Reserve (address 3): mains lost at ")) &&
                               arguments.at(2).value<QSystemTrayIcon::MessageIcon>() == QSystemTrayIcon::Warning;
                    }),
        15000);
    QVERIFY(objects.trayNotifier->summary().startsWith(QStringLiteral("Vantrel: 1 device")));
    QTRY_VERIFY_WITH_TIMEOUT(objects.trayNotifier->summary().contains(QStringLiteral("1 on battery")), 15000);

    // The port goes: the tool tip says so, and so does a notification.
    notified.clear();
    // The spy was emptied just before, so what is found below was told after the port went.
    simulator.kill();
    QTRY_VERIFY_WITH_TIMEOUT(objects.trayNotifier->summary().startsWith(QStringLiteral("Vantrel: the port is lost")),
                             20000);
    // Checked without waiting: the notification must already have been sent when the summary
    // changes.
    QVERIFY(std::any_of(notified.cbegin(), notified.cend(), [](const QList<QVariant> &arguments) {
        return arguments.at(1).toString().startsWith(QStringLiteral("The bus's port is lost at "));
    }));
}

void TstKeepMonitoring::closingWhileConnectedAsks_data()
{
    // The choice travels as an int and is cast back in the test, which spares registering the enum
    // as a meta type.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("closed");
    QTest::newRow("stop monitoring and quit") << int(MwDesktop::CloseChoice::Quit) << true;
    QTest::newRow("stay") << int(MwDesktop::CloseChoice::Stay) << false;
    // Not closed, because without a tray the window is minimized and close() returns false.
    QTest::newRow("keep monitoring") << int(MwDesktop::CloseChoice::KeepMonitoring) << false;
}

// With the tray option off, closing the window while the units are watched asks first.
void TstKeepMonitoring::closingWhileConnectedAsks()
{
    QFETCH(int, choice);
    QFETCH(bool, closed);
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("3")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    objects.deviceModel->addDevice(3, QStringLiteral("Reserve"));
    objects.mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(objects.mainWindow));
    QVERIFY(connectTo(objects, simulator.port()));
    // Lets the connecting finish first: the button is enabled again only then.
    QTRY_VERIFY(objects.mainWindow->findChild<QPushButton *>(QStringLiteral("btConnect"))->isEnabled());
    int asked = 0;
    objects.mainWindow->setCloseQuestion([&](QWidget *, bool) {
        ++asked;
        return MwDesktop::CloseChoice(choice);
    });
    QCOMPARE(objects.mainWindow->close(), closed);
    QCOMPARE(asked, 1);
    // Qt counts a minimized window as visible, so this holds for the row that keeps monitoring
    // too.
    QCOMPARE(objects.mainWindow->isVisible(), !closed);
    // True even for the row that quits: closing the window does not stop the timer by itself while
    // the objects live.
    QVERIFY(objects.timeManager->isActive());
    if (MwDesktop::CloseChoice(choice) == MwDesktop::CloseChoice::KeepMonitoring) {
        // No tray here: minimized, and told why.
        QVERIFY(objects.mainWindow->isMinimized());
        QVERIFY2(objects.messageHandler->shownText().startsWith(QStringLiteral("This desktop has no system tray")),
                 qPrintable(objects.messageHandler->shownText()));
        // Asked once: the choice holds for this run.
        QVERIFY(!objects.mainWindow->close());
        QCOMPARE(asked, 1);
    }
}

// Quit while the units are watched asks as closing does; a no leaves everything running.
void TstKeepMonitoring::quitWhileConnectedAsks()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("3")});
    QVERIFY(simulator.start());
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    // With this setting on, closing would go on monitoring; quitting has to ask all the same.
    MwDesktop::SetKeepsMonitoring(*objects.settings, true);
    objects.mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(objects.mainWindow));
    QVERIFY(connectTo(objects, simulator.port()));
    int asked = 0;
    // Captured by reference, so changing it later changes the reply to the second quit.
    bool answer = false;
    objects.mainWindow->setQuitQuestion([&](QWidget *) {
        ++asked;
        return answer;
    });
    objects.mainWindow->quitAction()->trigger();
    // The action runs its handler before trigger() returns, so the count can be compared at once.
    QCOMPARE(asked, 1);
    QVERIFY(objects.mainWindow->isVisible());
    QVERIFY(objects.timeManager->isActive());
    answer = true;
    objects.mainWindow->quitAction()->trigger();
    QCOMPARE(asked, 2);
    QTRY_VERIFY(!objects.mainWindow->isVisible());
}

// Nothing is connected here, so quitting must go through without a question.
void TstKeepMonitoring::quitIsInTheWindow()
{
    QTemporaryDir dir;
    ApplicationObjects objects(dir.path());
    MwDesktop::SetKeepsMonitoring(*objects.settings, true);
    objects.mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(objects.mainWindow));
    QCOMPARE(objects.mainWindow->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(objects.mainWindow->findChild<QPushButton *>(QStringLiteral("btQuit")));
    // Ends the program even where closing would only minimize it.
    objects.mainWindow->activateWindow();
    // A window shortcut fires only while its window is active, so the key press has to wait for
    // that.
    QVERIFY(QTest::qWaitForWindowActive(objects.mainWindow));
    QTest::keyClick(objects.mainWindow, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!objects.mainWindow->isVisible());
}

// Widgets are built in this process, so the full application object is needed.
QTEST_MAIN(TstKeepMonitoring)
#include "tst_KeepMonitoring.moc"
