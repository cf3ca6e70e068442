/*
 * Pins the numeric codes and texts that LogUtils and MirroxEnums give for states, alarms, log
 * events, working modes and table columns. Two table-driven tests send one state value or one bit
 * through the mapping functions and compare the event code that comes out; the others walk the
 * code range and probe values at its edges. Codes 0 to 125 are in use without a gap, and 255
 * stands for a value that has no event. The tests share no state, so their order does not matter.
 */
#include "records/LogUtils.h"
#include "records/MirroxEnums.h"

#include <QtTest>

class TstVocabularies : public QObject
{
    Q_OBJECT

private slots:
    void stateNames_data();
    void stateNames();
    void bitEvents_data();
    void bitEvents();
    void everyCodeHasItsName();
    void alarmTests();
    void namesAndHeaders();
};

void TstVocabularies::stateNames_data()
{
    QTest::addColumn<uint>("state");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("eventName");
    QTest::newRow("0") << 0u << "Initialization" << 0 << "CS_Initialization";
    QTest::newRow("4") << 4u << "Online" << 4 << "CS_Online";
    QTest::newRow("11") << 11u << "Error" << 11 << "CS_Error";
    // State name and event come from separate mappings. State 12 is unknown to both, while 254 has
    // a name of its own but still no event: only codes 0 to 11 belong to controller states, so 254
    // must become 255.
    QTest::newRow("12") << 12u << "Unknown" << 255 << "Unknown";
    QTest::newRow("254") << 254u << "NoConnection" << 255 << "Unknown";
}

void TstVocabularies::stateNames()
{
    QFETCH(uint, state);
    QFETCH(QString, shortName);
    QFETCH(int, event);
    QFETCH(QString, eventName);
    QCOMPARE(MirroxEnums::stateName(state), shortName);
    QCOMPARE(int(LogUtils::controllerStateEvent(state)), event);
    QCOMPARE(LogUtils::eventName(LogEvent(event)), eventName);
}

void TstVocabularies::bitEvents_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("event");
    // The rows sit on both sides of the gaps. Bits 11 to 31 give 12 to 32 (bit plus 1) and bits 54
    // to 63 give 33 to 42 (bit minus 21), so the codes stay contiguous although the bits jump.
    QTest::newRow("state bit 10 undefined") << "UpsState" << 10 << 255;
    QTest::newRow("state bit 11") << "UpsState" << 11 << 12;
    QTest::newRow("state bit 31") << "UpsState" << 31 << 32;
    QTest::newRow("state bit 32 undefined") << "UpsState" << 32 << 255;
    QTest::newRow("state bit 54") << "UpsState" << 54 << 33;
    QTest::newRow("state bit 63") << "UpsState" << 63 << 42;
    // Alarm bits 7 to 31 take 43 to 67 (bit plus 36); after the gap, bits 38 to 63 take 68 to 93
    // (bit plus 30).
    QTest::newRow("alarm bit 6 undefined") << "UpsAlarm" << 6 << 255;
    QTest::newRow("alarm bit 7") << "UpsAlarm" << 7 << 43;
    QTest::newRow("alarm bit 37 undefined") << "UpsAlarm" << 37 << 255;
    QTest::newRow("alarm bit 38") << "UpsAlarm" << 38 << 68;
    QTest::newRow("alarm bit 63") << "UpsAlarm" << 63 << 93;
    // The 16-bit words have a single run each: monitor state bit 6 gives 6 + 88 = 94, monitor
    // alarm bit 8 gives 8 + 96 = 104.
    QTest::newRow("monitor state 0x0020") << "MonitorState" << 5 << 255;
    QTest::newRow("monitor state 0x0040") << "MonitorState" << 6 << 94;
    QTest::newRow("monitor state bit 15") << "MonitorState" << 15 << 103;
    QTest::newRow("monitor alarm bit 7") << "MonitorAlarm" << 7 << 255;
    QTest::newRow("monitor alarm bit 8") << "MonitorAlarm" << 8 << 104;
    QTest::newRow("monitor alarm bit 15") << "MonitorAlarm" << 15 << 111;
}

void TstVocabularies::bitEvents()
{
    QFETCH(QString, word);
    QFETCH(int, bit);
    QFETCH(int, event);
    // The 1 must be 64 bits wide before the shift, or bits 32 to 63 could not be reached. The
    // casts to quint16 below lose nothing, as the monitor rows stop at bit 15.
    const quint64 flag = quint64(1) << bit;
    int code = -1;
    if (word == QLatin1String("UpsState"))
        code = LogUtils::upsStateEvent(flag);
    else if (word == QLatin1String("UpsAlarm"))
        code = LogUtils::upsAlarmEvent(flag);
    else if (word == QLatin1String("MonitorState"))
        code = LogUtils::monitorStateEvent(quint16(flag));
    else
        code = LogUtils::monitorAlarmEvent(quint16(flag));
    QCOMPARE(code, event);
}

void TstVocabularies::everyCodeHasItsName()
{
    // The code space is contiguous: each defined bit maps to the next code, with the prefix of its word.
    const auto check = [](int code, const char *prefix) {
        // A failed QVERIFY2 leaves only this lambda, so the loops go on and further wrong codes
        // are reported too.
        const QString name = LogUtils::eventName(LogEvent(code));
        QVERIFY2(name.startsWith(QLatin1String(prefix)), qPrintable(QStringLiteral("%1: %2").arg(code).arg(name)));
    };
    for (int code = 0; code <= 11; ++code)
        check(code, "CS_");
    for (int code = 12; code <= 42; ++code)
        check(code, "US_");
    for (int code = 43; code <= 93; ++code)
        check(code, "UA_");
    for (int code = 94; code <= 103; ++code)
        check(code, "MS_");
    for (int code = 104; code <= 111; ++code)
        check(code, "MA_");
    for (int code = 112; code <= 115; ++code)
        check(code, "PG_");
    for (int code = 116; code <= 121; ++code)
        check(code, "CMD_");
    for (int code = 122; code <= 125; ++code)
        check(code, "BT_");
    for (int code : {126, 200, 254, 255})
        QCOMPARE(LogUtils::eventName(LogEvent(code)), QStringLiteral("Unknown"));
    // Names from inside the runs, tied to their bits: bit 40 is 68 + 2 = code 70, bit 58 is 33 + 4
    // = code 37, and 0x8000 is bit 15, code 111.
    QCOMPARE(LogUtils::eventName(LogUtils::upsAlarmEvent(quint64(1) << 40)), QStringLiteral("UA_BatteryLowPrewarning"));
    QCOMPARE(LogUtils::eventName(LogUtils::upsStateEvent(quint64(1) << 58)), QStringLiteral("US_InputSupplyPowerMode"));
    QCOMPARE(LogUtils::eventName(LogUtils::monitorAlarmEvent(0x8000)), QStringLiteral("MA_BatteryFault"));
}

void TstVocabularies::alarmTests()
{
    // Only a single defined alarm bit is an alarm event.
    const auto upsAlarm = [](quint64 flag) { return LogUtils::upsAlarmEvent(flag) != LogEvents::Unknown; };
    QVERIFY(!upsAlarm(quint64(1) << 6));
    QVERIFY(upsAlarm(quint64(1) << 7));
    for (int bit = 32; bit <= 37; ++bit)
        QVERIFY(!upsAlarm(quint64(1) << bit));
    QVERIFY(upsAlarm(quint64(1) << 38));
    // Two bits that are alarms on their own give no event together, so a caller has to split an
    // alarm word into single bits first.
    QVERIFY(!upsAlarm((quint64(1) << 7) | (quint64(1) << 8)));
    QCOMPARE(LogUtils::monitorAlarmEvent(0x0080), LogEvents::Unknown);
    QVERIFY(LogUtils::monitorAlarmEvent(0x0100) != LogEvents::Unknown);
    // MirroxEnums gives the bare name, LogUtils the event name with its prefix: 0x8000 is
    // BatteryFault here and MA_BatteryFault as an event.
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 7), QStringLiteral("DcBusVoltAbnormal"));
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 54), QStringLiteral("FanFault"));
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 63), QStringLiteral("RectifierFault"));
    QCOMPARE(MirroxEnums::monitorAlarmName(0x0100), QStringLiteral("OverMaintenanceTime"));
    QCOMPARE(MirroxEnums::monitorAlarmName(0x8000), QStringLiteral("BatteryFault"));
    QCOMPARE(MirroxEnums::upsAlarmName(quint64(1) << 3), QStringLiteral("Unknown"));
    QCOMPARE(LogUtils::upsAlarmEvent(0), LogEvent(255));
}

void TstVocabularies::namesAndHeaders()
{
    QCOMPARE(LogUtils::statusName(0), QStringLiteral("Recover"));
    QCOMPARE(LogUtils::statusName(1), QStringLiteral("Occur"));
    QCOMPARE(LogUtils::statusName(255), QStringLiteral("Unknown"));
    QCOMPARE(MirroxEnums::workingModeName(0), QStringLiteral("Single"));
    QCOMPARE(MirroxEnums::workingModeName(7), QStringLiteral("Training"));
    QCOMPARE(MirroxEnums::workingModeName(8), QStringLiteral("Unknown"));
    // The fifth entry is for column 4, one past the last real column.
    const QStringList eventHeaders = {"DateTime", "DeviceAddress", "LogEvent", "EventStatus", "Unknown"};
    for (int column = 0; column < eventHeaders.size(); ++column)
        QCOMPARE(LogUtils::eventLogColumnName(column), eventHeaders.at(column));
    QCOMPARE(LogUtils::parameterColumnShortName(1), QStringLiteral("Address"));
    QCOMPARE(LogUtils::parameterColumnShortName(12), QStringLiteral("AccVolt"));
    QCOMPARE(LogUtils::parameterColumnLongName(11), QStringLiteral("OutFrequency, Hz"));
    QCOMPARE(LogUtils::parameterColumnLongName(14), QStringLiteral("BackupTime, minutes"));
    // Real parameter columns are 0 to 14; the index on either side of them must give a text and
    // not read outside the table.
    QCOMPARE(LogUtils::parameterColumnLongName(15), QStringLiteral("Unknown"));
    QCOMPARE(LogUtils::parameterColumnShortName(-1), QStringLiteral("Unknown"));
}

QTEST_GUILESS_MAIN(TstVocabularies)
#include "tst_Vocabularies.moc"
