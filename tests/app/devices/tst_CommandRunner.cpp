/*
 * Plays the unit for a CommandRunner: the fixture's module collects the tokens it is given, and a
 * test completes or fails them one after another. Each test starts a write of two settings to unit
 * 1, answers the tokens in order, and then checks the callback, the pending state and the event
 * log. The second setting is sent only once the first token has ended, so the tests wait with
 * QTRY_COMPARE before they touch the next one.
 */
#include "devices/ReadingsFixture.h"

#include "devices/CommandRunner.h"
#include "hub/CoreContent.h"
#include "messages/MessageHandler.h"
#include "records/EventLogModel.h"

#include <QtTest>

#include <memory>

// Settings written as one command: each to the unit in turn, accepted when the unit took every one.
class TstCommandRunner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsWrittenInTurn();
    void refusedSettingToldWithThoseBefore();

private:
    // Declared before the runner and so destroyed after it, as the runner is given pointers to
    // objects that the fixture owns.
    std::unique_ptr<ReadingsFixture> m_site;
    std::unique_ptr<CommandRunner> m_commands;
    CommandRunner::Requester m_client;
};

void TstCommandRunner::init()
{
    m_site = std::make_unique<ReadingsFixture>();
    CoreManagerFixture *core = m_site->page->core.get();
    m_commands = std::make_unique<CommandRunner>(m_site->page->hub.get(), m_site->page->devices.get(),
                                                 core->manager.get(), core->messages.get());
    m_site->start();
    // Drops whatever start() has put on the list, so that index 0 is the first token of the test's
    // own write.
    m_site->page->module->executed.clear();
    m_client.via = CommandRunner::Requester::Via::ModbusTls;
    m_client.user = QStringLiteral("CN=bms, O=Site");
    m_client.peer = QStringLiteral("192.0.2.7:4000");
}

void TstCommandRunner::cleanup()
{
    m_site->stop();
    m_commands.reset();
    m_site.reset();
}

void TstCommandRunner::settingsWrittenInTurn()
{
    EventLogModel *events = m_site->page->core->manager->eventLogModel();
    // A reference, not a copy: tokens executed later appear in it.
    QVector<Token *> &executed = m_site->page->module->executed;
    QList<bool> written;
    QVERIFY(m_commands->write(1, {{Keys::SystemVoltage, 230}, {Keys::DeepDischargeVoltage, 1.75}}, m_client,
                              [&written](bool taken, const QString &) { written << taken; }));
    QCOMPARE(events->index(0, 3).data().toString(), QStringLiteral("Sent (Modbus TLS certificate CN=bms, O=Site at 192.0.2.7:4000)"));
    // One at a time per unit, whoever asks.
    QVERIFY(!m_commands->run(1, CommandRunner::Command::InvertorOff));
    // The command refused above has added no token, and the second setting still waits for the
    // answer to the first.
    QCOMPARE(executed.size(), 1);
    QCOMPARE(CoreContent(executed.at(0)).key(), Keys::SystemVoltage);
    executed.at(0)->setCompleted(QVariant());
    QTRY_COMPARE(executed.size(), 2);
    QCOMPARE(CoreContent(executed.at(1)).key(), Keys::DeepDischargeVoltage);
    // One setting of two taken is no outcome yet: no callback, and the unit stays pending.
    QVERIFY(written.isEmpty());
    QVERIFY(m_commands->isPending(1));
    executed.at(1)->setCompleted(QVariant());
    QTRY_COMPARE(written, QList<bool>{true});
    // The unit is not held while the settings are read back: the next upload may follow at once.
    QVERIFY(!m_commands->isPending(1));
    QCOMPARE(events->index(0, 2).data().toString(), QStringLiteral("CMD_SettingsUpload"));
    QCOMPARE(events->index(0, 3).data().toString(),
             QStringLiteral("Accepted (Modbus TLS certificate CN=bms, O=Site at 192.0.2.7:4000)"));
    QVERIFY(m_commands->write(1, {{Keys::SystemVoltage, 220}}, m_client));
}

void TstCommandRunner::refusedSettingToldWithThoseBefore()
{
    EventLogModel *events = m_site->page->core->manager->eventLogModel();
    QVector<Token *> &executed = m_site->page->module->executed;
    QSignalSpy messages(m_site->page->core->messages.get(), &MessageHandler::messageAdded);
    QString reason;
    QVERIFY(m_commands->write(1, {{Keys::SystemVoltage, 230}, {Keys::ExpectedOutputFrequency, 60}}, m_client,
                              [&reason](bool, const QString &error) { reason = error; }));
    // The first token is there as soon as write() returns, so it needs no waiting.
    executed.at(0)->setCompleted(QVariant());
    QTRY_COMPARE(executed.size(), 2);
    // SystemVoltage has been taken by now, so the reason has to name the failed setting and say
    // that the earlier one stands.
    executed.at(1)->setErrorOccurred(3, QStringLiteral("no answer"));
    QTRY_COMPARE(reason, QStringLiteral("ExpectedOutputFrequency not written (those before it were): no answer"));
    QVERIFY(!m_commands->isPending(1));
    QCOMPARE(events->index(0, 3).data().toString(),
             QStringLiteral("Refused (Modbus TLS certificate CN=bms, O=Site at 192.0.2.7:4000)"));
    QVERIFY(!messages.isEmpty());
    QVERIFY(messages.last().at(1).toBool());
    // The message lists the whole command with its values, including the 230 that was written.
    QVERIFY2(messages.last().at(0).toString().contains(QLatin1String("settings SystemVoltage = 230, "
                                                                     "ExpectedOutputFrequency = 60 refused")),
             qPrintable(messages.last().at(0).toString()));
}

QTEST_MAIN(TstCommandRunner)
#include "tst_CommandRunner.moc"
