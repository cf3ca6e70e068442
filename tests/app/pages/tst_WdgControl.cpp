#include "records/CoreManagerFixture.h"

#include "async/Token.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "hub/CoreContent.h"
#include "hub/FakeModule.h"
#include "modbus/KeyUtils.h"
#include "pages/WdgControl.h"
#include "params/MappedParameter.h"
#include "params/TimeManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// The Control page with a module that keeps the commands it is handed.
class TstWdgControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invertorCommand_data();
    void invertorCommand();
    void batteryTest();
    void workingModeAtServicerOnly();
    void noAnswerDisablesCommands();
    void disconnection();

private:
    void answer(unsigned long key, const QVariant &value);
    QPushButton *button(const char *name) const { return m_page->findChild<QPushButton *>(QLatin1String(name)); }
    // The last command handed to the module, finished as the device would.
    QPair<unsigned long, QVariant> lastCommand(bool complete = true);

    std::unique_ptr<CoreManagerFixture> m_core;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<DeviceModel> m_devices;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<WdgControl> m_page;
};

void TstWdgControl::init()
{
    m_core = std::make_unique<CoreManagerFixture>();
    m_module = std::make_unique<FakeModule>();
    m_hub = std::make_unique<ConnectionHub>();
    m_hub->registerConnectionModule(0, m_module.get());
    m_hub->openConnection(0, Token::Empty());
    m_devices = std::make_unique<DeviceModel>(m_hub.get(), m_core->slotManager.get(), m_core->messages.get(),
                                              m_core->settings.get());
    m_devices->addDevice(1, QStringLiteral("A"));
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_devices.get());
    m_page = std::make_unique<WdgControl>(m_hub.get(), m_core->slotManager.get(), m_devices.get(), m_time.get(),
                                          m_core->manager.get());
    QVariantMap attributes;
    m_page->onConnect(&attributes);
    answer(Keys::Ping, QByteArray("ok"));
}

void TstWdgControl::cleanup()
{
    m_page.reset();
    m_time.reset();
    m_devices.reset();
    m_hub.reset();
    m_module.reset();
    m_core.reset();
    AccessUtils::ServicerPassword.clear();
}

void TstWdgControl::answer(unsigned long key, const QVariant &value)
{
    m_devices->deviceParameters(1, {key}).first()->setValue(value);
}

QPair<unsigned long, QVariant> TstWdgControl::lastCommand(bool complete)
{
    if (m_module->executed.isEmpty())
        return {};
    Token *token = m_module->executed.takeLast();
    const CoreContent content(token);
    if (complete)
        token->setCompleted();
    else
        token->setErrorOccurred(-1, QStringLiteral("Wrong controllerParameter"));
    return {content.key(), content.value()};
}

void TstWdgControl::invertorCommand_data()
{
    QTest::addColumn<qulonglong>("state");
    QTest::addColumn<qulonglong>("alarms");
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::newRow("on") << qulonglong(1) << qulonglong(0) << qulonglong(Keys::InvertorTurnOff) << "Turn off invertor"
                        << ":/res/bigGreen.png";
    QTest::newRow("on with fault") << qulonglong(1) << (qulonglong(1) << 31) << qulonglong(Keys::InvertorTurnOff)
                                   << "Turn off invertor" << ":/res/bigRed.png";
    QTest::newRow("off") << qulonglong(0) << qulonglong(0) << qulonglong(Keys::InvertorTurnOn) << "Turn on invertor"
                         << ":/res/bigGray.png";
}

void TstWdgControl::invertorCommand()
{
    QFETCH(qulonglong, state);
    QFETCH(qulonglong, alarms);
    QFETCH(qulonglong, key);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    answer(Keys::UpsState, QVariant::fromValue<qulonglong>(state << 24));
    answer(Keys::UpsAlarm, QVariant::fromValue(alarms));
    QCOMPARE(button("btInvertorTurn")->text(), text);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("picInvertorState"))->property("picture").toString(), picture);
    button("btInvertorTurn")->click();
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    QVERIFY(!button("btStartTest")->isEnabled());
    const auto command = lastCommand(false); // a failure ends the command as well
    QCOMPARE(qulonglong(command.first), key);
    QCOMPARE(command.second, QVariant(0));
    QTRY_VERIFY(button("btInvertorTurn")->isEnabled());
}

void TstWdgControl::batteryTest()
{
    m_page->findChild<QSpinBox *>(QStringLiteral("numTestDuration"))->setValue(30);
    button("btStartTest")->click();
    QVERIFY(!button("btStartTest")->isEnabled());
    auto command = lastCommand();
    QCOMPARE(command.first, Keys::StartAccTest);
    QCOMPARE(command.second, QVariant(30));
    QTRY_VERIFY(button("btStartTest")->isEnabled());

    answer(Keys::ControllerState, 6u);
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Stop battery test"));
    button("btStartTest")->click();
    command = lastCommand();
    QCOMPARE(command.second, QVariant(0));
    QTRY_VERIFY(button("btStartTest")->isEnabled());
    answer(Keys::ControllerState, 4u);
    QCOMPARE(button("btStartTest")->text(), QStringLiteral("Start battery test"));
}

void TstWdgControl::workingModeAtServicerOnly()
{
    auto *modes = m_page->findChild<QComboBox *>(QStringLiteral("cbWorkingMode"));
    QCOMPARE(modes->count(), 8);
    QCOMPARE(modes->itemText(2), QStringLiteral("Primary"));
    QVERIFY(button("btWorkingMode")->isHidden());
    QVERIFY(modes->isHidden());
    answer(Keys::WorkingMode, 4);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("fdCurrentWorkingMode"))->text(), QStringLiteral("Parallel"));

    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_core->manager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    QVERIFY(!button("btWorkingMode")->isHidden());
    modes->setCurrentIndex(5);
    button("btWorkingMode")->click();
    const auto command = lastCommand();
    QCOMPARE(command.first, Keys::WorkingMode);
    QCOMPARE(command.second, QVariant(5));
}

void TstWdgControl::noAnswerDisablesCommands()
{
    QVERIFY(button("btInvertorTurn")->isEnabled());
    m_devices->deviceParameters(1, {Keys::Ping}).first()->setErrorOccurred(-1, QStringLiteral("timeout"));
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    QVERIFY(!button("btStartTest")->isEnabled());
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("fdCurrentWorkingMode"))->text(), QStringLiteral("No connection"));
    answer(Keys::Ping, QByteArray("ok"));
    QVERIFY(button("btInvertorTurn")->isEnabled());
    m_page->setControlState(ControlState::Busy);
    QVERIFY(!button("btInvertorTurn")->isEnabled());
    m_page->setControlState(ControlState::Idle);
    emit m_devices->noCurrentAddress();
    QVERIFY(!button("btInvertorTurn")->isEnabled());
}

void TstWdgControl::disconnection()
{
    answer(Keys::UpsState, QVariant::fromValue<qulonglong>(quint64(1) << 24));
    m_page->onDisconnect();
    QCOMPARE(button("btInvertorTurn")->text(), QStringLiteral("Turn on/off invertor"));
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("picInvertorState"))->property("picture").toString(),
             QStringLiteral(":/res/bigRed.png"));
    QVERIFY(!button("btInvertorTurn")->isEnabled());
}

QTEST_MAIN(TstWdgControl)
#include "tst_WdgControl.moc"
