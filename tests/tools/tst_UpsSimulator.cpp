#include "UpsSimulator.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

#include <csignal>

// The simulator as any Modbus master sees it: checked with mbpoll, a client independent of ours.
class TstUpsSimulator : public QObject
{
    Q_OBJECT

private slots:
    void readsAndWritesWithMbpoll_data();
    void readsAndWritesWithMbpoll();
    void unknownRegistersAreRefused();
    void unlistedUnitsStaySilent();
    void unitsByRange_data();
    void unitsByRange();
    void commandsChangeState();
    void mainsFailureScenario();
    void alarmsComeAndGo();
    void drainScenarioRunsTheBatteryDown();
    void agingBatteryThroughATest();
    void scenarioForOneUnit();
    void linkLivesAsLongAsTheBus();
    void helpNamesEveryFault();

private:
    // Registers read with mbpoll: function 4 for input registers, 3 for holding ones.
    static QMap<int, int> poll(const QString &port, int unit, int function, int first, int count,
                               QByteArray *output = nullptr);
    static bool write(const QString &port, int unit, int registerNumber, int value);
    // mbpoll's arguments for the line: a serial port at 9600 Bd 8N1, or Modbus TCP ("modbus-tcp://HOST:PORT").
    static QStringList line(const QString &port);
    static QString target(const QString &port);
};

QStringList TstUpsSimulator::line(const QString &port)
{
    const QUrl url(port);
    if (url.scheme() == QLatin1String("modbus-tcp"))
        return {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), QString::number(url.port())};
    return {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"), QStringLiteral("9600"),
            QStringLiteral("-P"), QStringLiteral("none")};
}

QString TstUpsSimulator::target(const QString &port)
{
    const QUrl url(port);
    return url.scheme() == QLatin1String("modbus-tcp") ? url.host() : port;
}

QMap<int, int> TstUpsSimulator::poll(const QString &port, int unit, int function, int first, int count,
                                     QByteArray *output)
{
    QProcess mbpoll;
    mbpoll.start(QStringLiteral("mbpoll"),
                 line(port)
                     + QStringList{QStringLiteral("-a"), QString::number(unit), QStringLiteral("-t"),
                                   QString::number(function == 4 ? 3 : 4), QStringLiteral("-0"), QStringLiteral("-r"),
                                   QString::number(first), QStringLiteral("-c"), QString::number(count),
                                   QStringLiteral("-o"), QStringLiteral("0.5"), QStringLiteral("-1"), target(port)});
    mbpoll.waitForFinished(10000);
    const QByteArray text = mbpoll.readAllStandardOutput() + mbpoll.readAllStandardError();
    if (output)
        *output = text;
    QMap<int, int> values;
    const QRegularExpression line(QStringLiteral("\\[(\\d+)\\]:\\s+(-?\\d+)"));
    auto it = line.globalMatch(QString::fromLocal8Bit(text));
    while (it.hasNext()) {
        const auto match = it.next();
        values.insert(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return values;
}

bool TstUpsSimulator::write(const QString &port, int unit, int registerNumber, int value)
{
    QProcess mbpoll;
    mbpoll.start(QStringLiteral("mbpoll"),
                 line(port)
                     + QStringList{QStringLiteral("-a"), QString::number(unit), QStringLiteral("-t"), QStringLiteral("4"),
                                   QStringLiteral("-0"), QStringLiteral("-r"), QString::number(registerNumber),
                                   QStringLiteral("-o"), QStringLiteral("0.5"), target(port), QString::number(value)});
    mbpoll.waitForFinished(10000);
    return mbpoll.readAllStandardOutput().contains("Written 1 references");
}

void TstUpsSimulator::readsAndWritesWithMbpoll_data()
{
    QTest::addColumn<bool>("modbusTcp");
    QTest::newRow("pseudo-terminal") << false;
    QTest::newRow("modbus tcp") << true;
}

void TstUpsSimulator::readsAndWritesWithMbpoll()
{
    QFETCH(bool, modbusTcp);
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1,2,5"), QStringLiteral("--modbus-tcp"),
                            QStringLiteral("127.0.0.1:0")});
    QVERIFY(simulator.start());
    const QString port = modbusTcp ? simulator.modbusTcpPort() : simulator.port();
    QVERIFY(port.startsWith(modbusTcp ? QLatin1String("modbus-tcp://127.0.0.1:") : QLatin1String("/dev/")));
    for (int unit : {1, 2, 5}) {
        const QMap<int, int> inputs = poll(port, unit, 4, 30000, 3);
        QCOMPARE(inputs.size(), 3);
        for (int value : inputs)
            QVERIFY(value > 2200 && value < 2400);
    }
    const QMap<int, int> settings = poll(port, 2, 3, 40014, 2);
    QCOMPARE(settings.value(40014), 32);
    QCOMPARE(settings.value(40015), 12);

    QVERIFY(write(port, 2, 40011, 77));
    QCOMPARE(poll(port, 2, 3, 40011, 1).value(40011), 77);
    // Both sides reach the same units.
    QCOMPARE(poll(simulator.port(), 2, 3, 40011, 1).value(40011), 77);
    QCOMPARE(poll(port, 1, 3, 40011, 1).value(40011), 15);
    QCOMPARE(poll(port, 1, 3, 51050, 1).value(51050), 8760);
    QCOMPARE(poll(port, 1, 3, 30042, 1).value(30042), 1200);
    QCOMPARE(simulator.count("rx 02 06 9c 4b 00 4d"), 1);
    // An address no unit has is not answered over TCP either.
    QVERIFY(poll(port, 9, 4, 30080, 1).isEmpty());
}

void TstUpsSimulator::unknownRegistersAreRefused()
{
    UpsSimulator simulator;
    QVERIFY(simulator.start());
    QByteArray output;
    QVERIFY(poll(simulator.port(), 1, 3, 40030, 1, &output).isEmpty());
    QVERIFY2(output.contains("Illegal data address"), output.constData());
    QVERIFY(poll(simulator.port(), 1, 4, 30085, 7, &output).isEmpty());
}

void TstUpsSimulator::unlistedUnitsStaySilent()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("3")});
    QVERIFY(simulator.start());
    QVERIFY(poll(simulator.port(), 4, 4, 30080, 1).isEmpty());
    QCOMPARE(simulator.count("rx 04"), 1);
    QCOMPARE(simulator.count("tx"), 0);
    QCOMPARE(poll(simulator.port(), 3, 4, 30080, 1).value(30080), 4);
}

void TstUpsSimulator::unitsByRange_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QList<int>>("answering");
    QTest::addColumn<QList<int>>("silent");
    QTest::newRow("range and single") << "2-4,7" << QList<int>{2, 3, 4, 7} << QList<int>{1, 5, 6, 8};
    QTest::newRow("whole bus") << "1-247" << QList<int>{1, 100, 247} << QList<int>{};
    QTest::newRow("overlapping") << "3-5,4" << QList<int>{3, 4, 5} << QList<int>{2, 6};
    QTest::newRow("backwards") << "5-3" << QList<int>{} << QList<int>{};
    QTest::newRow("beyond the bus") << "240-248" << QList<int>{} << QList<int>{};
    QTest::newRow("trailing text") << "1x" << QList<int>{} << QList<int>{};
    QTest::newRow("open range") << "1-" << QList<int>{} << QList<int>{};
}

// Ranges give every unit of them; anything that is not an address list is refused, never read as part of one.
void TstUpsSimulator::unitsByRange()
{
    QFETCH(QString, units);
    QFETCH(QList<int>, answering);
    QFETCH(QList<int>, silent);
    if (answering.isEmpty()) {
        QProcess refused;
        refused.start(QStringLiteral(UPSSIM_EXECUTABLE), {QStringLiteral("--units"), units});
        QVERIFY(refused.waitForFinished(5000));
        QVERIFY(refused.exitCode() != 0);
        QVERIFY2(refused.readAllStandardError().contains("unit addresses are 1 to 247"), qPrintable(units));
        return;
    }
    UpsSimulator simulator({QStringLiteral("--units"), units});
    QVERIFY(simulator.start());
    for (int unit : answering)
        QVERIFY2(poll(simulator.port(), unit, 4, 30080, 1).contains(30080), qPrintable(QString::number(unit)));
    for (int unit : silent)
        QVERIFY2(poll(simulator.port(), unit, 4, 30080, 1).isEmpty(), qPrintable(QString::number(unit)));
}

void TstUpsSimulator::commandsChangeState()
{
    UpsSimulator simulator;
    QVERIFY(simulator.start());
    const auto inverterBit = [&] { return poll(simulator.port(), 1, 4, 30083, 1).value(30083) & 0x0100; };
    QVERIFY(inverterBit());
    QVERIFY(write(simulator.port(), 1, 20001, 1));
    QVERIFY(!inverterBit());
    QCOMPARE(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 2);
    QVERIFY(write(simulator.port(), 1, 20000, 1));
    QVERIFY(inverterBit());

    QVERIFY(write(simulator.port(), 1, 20002, 2));
    QCOMPARE(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 6);
    QTRY_COMPARE_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 4, 5000);
    QVERIFY(write(simulator.port(), 1, 20002, 60));
    QVERIFY(write(simulator.port(), 1, 20002, 0));
    QCOMPARE(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 4);
}

void TstUpsSimulator::mainsFailureScenario()
{
    UpsSimulator simulator({QStringLiteral("--scenario"), QStringLiteral("mains-failure=2")});
    QVERIFY(simulator.start());
    QCOMPARE(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 4);
    const auto snapshot = [&] { return poll(simulator.port(), 1, 4, 30080, 11); };
    // Mains fails after two seconds: input supply bit 58 clears, battery mode, then the low-battery warning.
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(30080) == 5, 5000);
    QVERIFY(!(snapshot().value(30081) & 0x0400));
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(30086) & 0x0100, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(30080) == 4, 5000);
    QVERIFY(snapshot().value(30081) & 0x0400);
}

void TstUpsSimulator::drainScenarioRunsTheBatteryDown()
{
    UpsSimulator simulator({QStringLiteral("--scenario"), QStringLiteral("drain=1/10")});
    QVERIFY(simulator.start());
    // Battery mode after a second and for good; the charge (30036) falls 10 % a second, well below 20 % within
    // 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30080, 1).value(30080) == 5, 5000);
    const int early = poll(simulator.port(), 1, 4, 30036, 1).value(30036);
    QVERIFY2(early > 80, qPrintable(QString::number(early)));
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30036, 1).value(30036) < 15, 30000);
    QCOMPARE(poll(simulator.port(), 1, 4, 30080, 1).value(30080), 5);
}

void TstUpsSimulator::agingBatteryThroughATest()
{
    // A real second a simulated minute: a new string at about 40 % load lasts some 30 s, a worn one (60 % of
    // its capacity gone at once) far less, while each unit predicts the same from its rated capacity.
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1,2"), QStringLiteral("--scenario"),
                            QStringLiteral("healthy"), QStringLiteral("--scenario"), QStringLiteral("cell-failure=1@2"),
                            QStringLiteral("--month-seconds"), QStringLiteral("0.5"), QStringLiteral("--battery-speed"),
                            QStringLiteral("60")});
    QVERIFY(simulator.start());
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 2, 4, 30080, 1).value(30080) == 4, 5000);
    const QMap<int, int> before = poll(simulator.port(), 1, 4, 30030, 8);
    QCOMPARE(before.value(30036), 100);
    // At rest, on float: 13.6 V a block, in two halves of tenths.
    QCOMPARE(before.value(30030) + before.value(30031), 136);
    const int predicted = before.value(30037);
    QVERIFY2(predicted >= 20 && predicted <= 40, qPrintable(QString::number(predicted)));
    // Loads differ a little between units.
    QVERIFY(qAbs(poll(simulator.port(), 2, 4, 30037, 1).value(30037) - predicted) <= 3);
    for (int unit : {1, 2})
        QVERIFY(write(simulator.port(), unit, 20002, 8));
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30080, 1).value(30080) == 6, 3000);
    // Under load the blocks sag; the worn string more.
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30036, 1).value(30036) < 95, 5000);
    const QMap<int, int> fresh = poll(simulator.port(), 1, 4, 30030, 8);
    const QMap<int, int> worn = poll(simulator.port(), 2, 4, 30030, 8);
    QVERIFY(fresh.value(30030) + fresh.value(30031) < 130);
    QVERIFY2(worn.value(30030) + worn.value(30031) < fresh.value(30030) + fresh.value(30031),
             qPrintable(QStringLiteral("%1 %2").arg(worn.value(30030)).arg(fresh.value(30030))));
    QVERIFY(worn.value(30036) < fresh.value(30036));
    // The test ends after its 8 s; the healthy string kept most of its charge, the unit predicts less now.
    QTRY_VERIFY_WITH_TIMEOUT(poll(simulator.port(), 1, 4, 30080, 1).value(30080) == 4, 10000);
    const QMap<int, int> after = poll(simulator.port(), 1, 4, 30036, 2);
    QVERIFY2(after.value(30036) >= 60 && after.value(30036) <= 85, qPrintable(QString::number(after.value(30036))));
    QVERIFY(after.value(30037) < predicted);
}

void TstUpsSimulator::alarmsComeAndGo()
{
    UpsSimulator simulator({QStringLiteral("--scenario"), QStringLiteral("alarms=1")});
    QVERIFY(simulator.start());
    // The fan fault is alarm bit 54: bit 6 of the most significant alarm register.
    const auto fanFault = [&] { return poll(simulator.port(), 1, 4, 30085, 1).value(30085) & 0x0040; };
    QTRY_VERIFY_WITH_TIMEOUT(fanFault(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!fanFault(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(fanFault(), 3000);
}

void TstUpsSimulator::scenarioForOneUnit()
{
    UpsSimulator simulator({QStringLiteral("--units"), QStringLiteral("1,2"), QStringLiteral("--scenario"),
                            QStringLiteral("fan-fault@2")});
    QVERIFY(simulator.start());
    QCOMPARE(poll(simulator.port(), 2, 4, 30085, 1).value(30085) & 0x0040, 0x0040);
    QCOMPARE(poll(simulator.port(), 1, 4, 30085, 1).value(30085) & 0x0040, 0);
}

void TstUpsSimulator::linkLivesAsLongAsTheBus()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyUPS"));
    QProcess process;
    process.start(QStringLiteral(UPSSIM_EXECUTABLE), {QStringLiteral("--link"), link});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead(5000));
    const QString port = QString::fromLocal8Bit(process.readLine().trimmed());
    QCOMPARE(QFileInfo(link).symLinkTarget(), port);
    QCOMPARE(poll(link, 1, 4, 30080, 1).value(30080), 4);

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TstUpsSimulator::helpNamesEveryFault()
{
    QProcess simulator;
    simulator.start(QStringLiteral(UPSSIM_EXECUTABLE), {QStringLiteral("--help")});
    QVERIFY(simulator.waitForFinished(5000));
    QCOMPARE(simulator.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(simulator.readAllStandardOutput());
    for (const char *option : {"--tcp-rtu HOST:PORT", "--modbus-tcp HOST:PORT", "--log-times"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    for (const char *kind : {"silent", "noise", "bad-crc", "exception", "wrong-address", "short", "delay", "truncate",
                             "babble", "double", "wrong-function", "bad-echo", "drop-connection", "wrong-transaction",
                             "freeze-connection"}) {
        QVERIFY2(help.contains(QLatin1String(kind)), kind);
        // Every kind named in the help is one the simulator takes.
        QProcess check;
        check.start(QStringLiteral(UPSSIM_EXECUTABLE),
                    {QStringLiteral("--fault"), QLatin1String(kind) + QStringLiteral(",unit=999"),
                     QStringLiteral("--units"), QStringLiteral("0")});
        QVERIFY(check.waitForFinished(5000));
        QVERIFY2(!check.readAllStandardError().contains("unknown fault kind"), kind);
    }
}

QTEST_GUILESS_MAIN(TstUpsSimulator)
#include "tst_UpsSimulator.moc"
