/*
 * Checks the parameter log from the single record to the stored file, and the logging period and
 * access levels of the CoreManager. Record tests compare the 31-byte file form and the texts made
 * from it; model tests load files written by hand. Manager tests feed values through the setter
 * slots and look at the rows or the file size after chosen waits. The log file has one path shared
 * by the tests, so init() removes it and builds a new fixture, which cleanup() destroys. A restart
 * is played by replacing the fixture or its manager.
 */
#include "modbus/KeyUtils.h"
#include "CoreManagerFixture.h"
#include "params/SlotManager.h"
#include "LoadedLog.h"
#include "records/CoreManager.h"
#include "records/LogTime.h"
#include "records/ParameterLogModel.h"
#include "util/IniSettings.h"
#include "util/PasswordDigest.h"
#include "util/Utils.h"
#include "messages/MessageHandler.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstParameterLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordFileForm();
    void roundingAndTruncation();
    void textsAsNumberFormattingMakesThem();
    void modelAndLoad();
    void loadIgnoresPartialTailAndAppendRealigns();
    void rowsAtThePeriod();
    void incompleteSetsAreNeverLogged();
    void devicesAreTimedApart();
    void periodKeptInSettings();
    void storedPeriodValidated_data();
    void storedPeriodValidated();
    void accessLevel_data();
    void accessLevel();
    void passwordSetWhileRunning();

private:
    void deliverSet(int address, double base = 230.0);

    // Made in init() and gone after cleanup(), which Qt Test calls around each test and each of
    // its data rows. Tests that need a restart replace it, or only its manager, in between.
    std::unique_ptr<CoreManagerFixture> m_core;
};

void TstParameterLog::initTestCase()
{
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
}

void TstParameterLog::init()
{
    // Removed before the fixture is built, so that its manager does not start with the rows of an
    // earlier test.
    QFile::remove(ParameterLogModel::DefaultPath());
    m_core = std::make_unique<CoreManagerFixture>();
}

void TstParameterLog::cleanup()
{
    m_core.reset();
}

// Sends one complete set for a device: a value for each key of the core group, to every setter
// registered for that key. A row is logged only from a complete set, so one call makes a row when
// the period allows it and none otherwise.
void TstParameterLog::deliverSet(int address, double base)
{
    // Through the setter slots, as the device model dispatches each value.
    for (int key : KeyUtils::groupKeys(Keys::CoreGroup)) {
        // Values are spread by the distance of the key from InVoltageA, which itself gets exactly
        // base: 231.0 passed in is what column 2 shows. The frequency is fixed at 49.96, which
        // reads as 50.0.
        const QVariant value = key == Keys::OutFrequency ? QVariant(49.96) : QVariant(base + key - Keys::InVoltageA);
        for (SetterSlot *slot : m_core->slotManager->setterSlotList(key))
            slot->setter()(address, value);
    }
}

void TstParameterLog::recordFileForm()
{
    ParameterLogRecord record;
    record.start(QDateTime::fromSecsSinceEpoch(0x5E5B9F35), 3);
    const QList<QPair<unsigned long, QVariant>> values = {
        {Keys::InVoltageA, 230.04}, {Keys::InVoltageB, 230.05}, {Keys::InVoltageC, 0.0},
        {Keys::OutVoltageA, 219.96}, {Keys::OutVoltageB, 220.0}, {Keys::OutVoltageC, 65535.0},
        {Keys::OutLoadA, 45}, {Keys::OutLoadB, 70000}, {Keys::OutLoadC, -1},
        {Keys::OutFrequency, 49.96}, {Keys::PositiveVoltage, 270.0}, {Keys::NegativeVoltage, 268.5},
        {Keys::ChargeLevel, 100}, {Keys::BackupTime, 42},
    };
    // The record must stay incomplete until the last of the 14 values is in. InVoltageC is 0.0, so
    // a zero has to count as a value that was set.
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY(!record.isComplete());
        record.setValue(values.at(i).first, values.at(i).second);
    }
    QVERIFY(record.isComplete());
    record.setValue(Keys::ControllerState, 7); // not a measurement: ignored
    // Four bytes of time, low byte first, one byte of address, then 13 fields of two bytes, high
    // byte first. Voltages and frequency are in tenths: 230.04 becomes 2300 or 08 fc, 230.05
    // becomes 2301. The positive and negative voltages share one field as their sum, 270.0 +
    // 268.5, stored as 5385 or 15 09. Loads, charge and backup time are whole numbers, and ff ff
    // marks an absent value.
    QCOMPARE(record.toByteArray().toHex(' '),
             QByteArray("35 9f 5b 5e 03 08 fc 08 fd 00 00 08 98 08 98 ff ff 00 2d ff ff ff ff 01 f4 15 09 00 64 00 2a"));
    QCOMPARE(record.text(12), QStringLiteral("538.5"));
    QCOMPARE(record.text(11), QStringLiteral("50.0"));
    QCOMPARE(record.text(15), QStringLiteral("Unknown"));

    const ParameterLogRecord back = ParameterLogRecord::FromBytes(record.toByteArray().constData());
    QCOMPARE(back.text(1), QStringLiteral("3"));
    QCOMPARE(back.text(2), QStringLiteral("230.0"));
    QCOMPARE(back.text(3), QStringLiteral("230.1"));
    // What the 16 bits cannot hold (65535 V, a load of 70000 or -1) comes back absent, not wrapped.
    QCOMPARE(back.text(7), QString());
    QCOMPARE(back.text(9), QString());
    QCOMPARE(back.text(10), QString());
    QCOMPARE(back.text(11), QStringLiteral("50.0"));
    QCOMPARE(back.text(12), QStringLiteral("538.5"));
    QCOMPARE(back.text(13), QStringLiteral("100"));
    QCOMPARE(back.text(14), QStringLiteral("42"));
}

void TstParameterLog::roundingAndTruncation()
{
    ParameterLogRecord record;
    record.start(QDateTime::currentDateTime(), 1);
    record.setValue(Keys::PositiveVoltage, 10.0);
    record.setValue(Keys::NegativeVoltage, -10.25); // sum -0.25: times ten -2.5 rounds to -2, below zero
    record.setValue(Keys::InVoltageA, 0.25);        // 2.5 rounds to 3
    record.setValue(Keys::InVoltageB, 6553.44);     // the largest value held
    const QByteArray bytes = record.toByteArray();
    // Field k, counted from 0, starts at byte 5 + 2 * k. The battery sum is field 10 and so at
    // byte 25; being negative, it is stored as the absent mark.
    QCOMPARE(bytes.mid(25, 2).toHex(), QByteArray("ffff"));
    QCOMPARE(bytes.mid(5, 2).toHex(), QByteArray("0003"));
    QCOMPARE(bytes.mid(7, 2).toHex(), QByteArray("fffe"));
    // A negative battery voltage is absent on reading, not 6553.4 V.
    const ParameterLogRecord back = ParameterLogRecord::FromBytes(bytes.constData());
    QCOMPARE(back.text(12), QString());
    QCOMPARE(back.text(3), QStringLiteral("6553.4"));
}

// Values and times are written digit by digit for speed; they read exactly as Qt's formatting makes them.
void TstParameterLog::textsAsNumberFormattingMakesThem()
{
    ParameterLogRecord record;
    record.start(QDateTime::currentDateTime(), 1);
    QVector<double> values;
    for (int tenths = -2000; tenths <= 70000; tenths += 7)
        values << tenths / 10.0;
    // Extra cases for ties, negative zero and numbers far beyond what the file can hold. For these
    // text() works from the value as it was set, not from its 16-bit form.
    values << 0.0 << -0.0 << 0.05 << 0.25 << 0.35 << -0.04 << 229.96 << 1e12 << 123456789.15;
    for (const double value : values) {
        record.setValue(Keys::InVoltageA, value);
        QCOMPARE(record.text(2), QString::number(value, 'f', 1));
    }
    // A column's text straight from the file form is the decoded record's, absent fields included.
    QByteArray bytes = record.toByteArray();
    for (int seed = 0; seed < 2000; ++seed) {
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((seed * 131 + i * 29 + (seed % 7 == 0 ? 255 : 0)) % 256);
        // Puts the absent mark into one field at every fifth seed. As 5 and 13 have no common
        // factor, all 13 fields get their turn; seed 5, for example, marks field 5 in bytes 15 and
        // 16.
        if (seed % 5 == 0)
            bytes[5 + 2 * (seed % 13)] = bytes[6 + 2 * (seed % 13)] = char(0xFF);
        const ParameterLogRecord decoded = ParameterLogRecord::FromBytes(bytes.constData());
        // Runs up to ColumnCount inclusive, so that both ways of making a text must also agree on
        // the column past the last.
        for (int column = 0; column <= ParameterLogRecord::ColumnCount; ++column)
            QCOMPARE(ParameterLogRecord::TextOf(bytes.constData(), column), decoded.text(column));
    }
    // The step is 37 days, 1 hour, 1 minute and 11 seconds, so the samples do not keep to one time
    // of day or one day of the month.
    for (qint64 seconds = 946684800; seconds < 946684800 + 40LL * 365 * 86400; seconds += 86400 * 37 + 3671) {
        QCOMPARE(LogTime::Text(seconds),
                 QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        QCOMPARE(LogTime::IsoText(seconds),
                 QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")));
    }
}

void TstParameterLog::modelAndLoad()
{
    ParameterLogRecord first;
    first.start(QDateTime::currentDateTime().addSecs(-60), 1);
    ParameterLogRecord second;
    second.start(QDateTime::currentDateTime(), 2);
    {
        QFile file(ParameterLogModel::DefaultPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(first.toByteArray() + second.toByteArray());
    }
    ParameterLogModel model;
    QCOMPARE(model.columnCount(), 15);
    QVERIFY(loadLog(model));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("2"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Address"));
    QCOMPARE(model.headerData(14, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("BackupTime, minutes"));
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    QCOMPARE(model.index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));

    ParameterLogRecord live;
    live.start(QDateTime::currentDateTime(), 9);
    live.setValue(Keys::NegativeVoltage, -5.0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.file().append(live.toByteArray()));
    model.append(live);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("9"));
    // What the file cannot hold (a negative sum) is shown as absent, in this session as after a restart, not
    // wrapped into 6548.6 V.
    QCOMPARE(model.index(0, 12).data().toString(), QString());
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("1"));
}

void TstParameterLog::loadIgnoresPartialTailAndAppendRealigns()
{
    ParameterLogRecord record;
    record.start(QDateTime::currentDateTime(), 4);
    {
        QFile file(ParameterLogModel::DefaultPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One whole record and 17 of the 31 bytes of another, 48 bytes in all, like a file whose
        // last write was cut off.
        file.write(record.toByteArray() + record.toByteArray().left(17));
    }
    ParameterLogModel model;
    QVERIFY(loadLog(model));
    QCOMPARE(model.rowCount(), 1);

    record.start(QDateTime::currentDateTime(), 5);
    QVERIFY(model.file().append(record.toByteArray()));
    // The new record has to start at byte 31, in place of the cut-off tail: 2 * 31 = 62. Added
    // behind the tail it would give 79 bytes and be read from the wrong offset.
    QCOMPARE(fileBytes(ParameterLogModel::DefaultPath()).size(), 62);
    ParameterLogModel reloaded;
    QVERIFY(loadLog(reloaded));
    QCOMPARE(reloaded.rowCount(), 2);
    QCOMPARE(reloaded.index(0, 1).data().toString(), QStringLiteral("5"));
    QCOMPARE(reloaded.index(1, 1).data().toString(), QStringLiteral("4"));
}

void TstParameterLog::rowsAtThePeriod()
{
    m_core->manager->setLoggingPeriod(800); // due after 300 ms, with the 500 ms tolerance
    ParameterLogModel *model = m_core->manager->parameterLogModel();
    // The first complete set of a run makes a row at once, then one per period.
    deliverSet(1, 231.0);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("231.0"));
    QCOMPARE(model->index(0, 11).data().toString(), QStringLiteral("50.0"));
    QCOMPARE(fileBytes(ParameterLogModel::DefaultPath()).size(), 31);
    deliverSet(1);
    QCOMPARE(model->rowCount(), 1);
    // 350 ms is past the 800 - 500 = 300 ms after which the next row is due, yet well short of the
    // whole period, so the row below depends on the tolerance.
    QTest::qWait(350);
    deliverSet(1);
    QCOMPARE(model->rowCount(), 2);
    deliverSet(1);
    QCOMPARE(model->rowCount(), 2);

    // A restart sooner than the period still logs at its first complete set.
    m_core.reset();
    // The old fixture is destroyed first, since assigning alone would build the new one while the
    // old was still alive. init() does not run here, so the two records stay in the file and the
    // new one makes three.
    m_core = std::make_unique<CoreManagerFixture>();
    m_core->manager->setLoggingPeriod(600000);
    deliverSet(1);
    QCOMPARE(fileBytes(ParameterLogModel::DefaultPath()).size(), 3 * 31);
}

void TstParameterLog::incompleteSetsAreNeverLogged()
{
    // 500 ms less the 500 ms tolerance leaves nothing to wait for, so only the missing BackupTime
    // keeps rows from being made.
    m_core->manager->setLoggingPeriod(500);
    for (int round = 0; round < 3; ++round) {
        for (int key : KeyUtils::groupKeys(Keys::CoreGroup)) {
            if (key == Keys::BackupTime)
                continue;
            m_core->slotManager->setterSlotList(key).first()->setter()(1, 1.0);
        }
        QTest::qWait(20);
    }
    QCOMPARE(m_core->manager->parameterLogModel()->rowCount(), 0);
}

void TstParameterLog::devicesAreTimedApart()
{
    m_core->manager->setLoggingPeriod(800);
    ParameterLogModel *model = m_core->manager->parameterLogModel();
    deliverSet(1);
    QTest::qWait(350);
    deliverSet(2); // device 2's first row: its own clock starts
    QCOMPARE(model->rowCount(), 2);
    // Device 1 is due again, 350 ms after its first row, although device 2 was logged a moment
    // ago. With one clock for both, this set would be held back.
    deliverSet(1);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
    deliverSet(2);
    QCOMPARE(model->rowCount(), 3);
    QTest::qWait(350);
    deliverSet(2);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("2"));
}

void TstParameterLog::periodKeptInSettings()
{
    QCOMPARE(m_core->manager->loggingPeriod(), 60000);
    // The manager is destroyed first, so that anything it saves on the way out is in the settings
    // when they are read.
    m_core->manager.reset();
    // Not chosen: nothing written.
    QVERIFY(!m_core->settings->getValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod")).isValid());
    m_core->settings->setValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod"), 5000);
    // The manager takes up the stored period while it is built, so the setting has to be in place
    // before. It gets plain pointers to parts of the fixture, which stay alive while the manager
    // is replaced.
    m_core->manager = std::make_unique<CoreManager>(m_core->slotManager.get(), nullptr, m_core->messages.get(), m_core->settings.get());
    QCOMPARE(m_core->manager->loggingPeriod(), 5000);
    m_core->manager->setLoggingPeriod(600000);
    m_core->manager.reset();
    QCOMPARE(m_core->settings->getValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod")).toLongLong(),
             600000);
}

void TstParameterLog::storedPeriodValidated_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qlonglong>("period");
    QTest::addColumn<bool>("told");
    QTest::newRow("offered") << "5000" << qlonglong(5000) << false;
    QTest::newRow("ten minutes") << "600000" << qlonglong(600000) << false;
    // Being a number is not enough: 400, 45000 and -5000 fall back to 60000 just as the word does.
    QTest::newRow("below the polling rate") << "400" << qlonglong(60000) << true;
    QTest::newRow("not offered") << "45000" << qlonglong(60000) << true;
    QTest::newRow("not a number") << "often" << qlonglong(60000) << true;
    QTest::newRow("negative") << "-5000" << qlonglong(60000) << true;
}

// A period the page does not offer would log nothing: one minute is used, the operator told, the file left.
void TstParameterLog::storedPeriodValidated()
{
    QFETCH(QString, stored);
    QFETCH(qlonglong, period);
    QFETCH(bool, told);
    m_core->manager.reset();
    m_core->settings->setValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod"), stored);
    m_core->manager = std::make_unique<CoreManager>(m_core->slotManager.get(), nullptr, m_core->messages.get(),
                                                    m_core->settings.get());
    QCOMPARE(m_core->manager->loggingPeriod(), period);
    QCOMPARE(m_core->messages->shownText().startsWith(QStringLiteral("Logging period")), told);
    // Destroyed before the last check, because a manager saving its fallback on the way out would
    // overwrite the stored text.
    m_core->manager.reset();
    QCOMPARE(m_core->settings->getValue(QStringLiteral("ParameterLog"), QStringLiteral("LoggingPeriod")).toString(),
             stored);
}

void TstParameterLog::accessLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("user, any password") << 0 << "whatever" << true << "Access level changed to User";
    QTest::newRow("master, right") << 1 << "master123456" << true << "Access level changed to Master";
    QTest::newRow("master, wrong") << 1 << "Master123456" << false << "Master level not entered: wrong password";
    QTest::newRow("servicer without a password")
        << 2 << "master123456" << false
        << "Servicer level not entered: no password is set for it. Set one with \"Vantrel --data-dir %1 "
           "--set-password servicer\" and try again.";
}

void TstParameterLog::accessLevel()
{
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    // The passwords are global and not part of the fixture, so both are set for each row, whatever
    // an earlier test left in them.
    AccessUtils::MasterPassword = PasswordDigest::Create(QStringLiteral("master123456"));
    AccessUtils::ServicerPassword = QString();
    QSignalSpy changed(m_core->manager.get(), &CoreManager::accessLevelChanged);
    m_core->manager->changeAccessLevel(AccessLevel(level), password);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(m_core->manager->accessLevel(), accepted ? AccessLevel(level) : AccessLevel::User);
    // arg() puts the log folder in place of %1; the messages without a %1 come back unchanged.
    QCOMPARE(m_core->messages->shownText(), message.arg(m_core->manager->logFolder()));
    QCOMPARE(m_core->messages->isShowingError(), !accepted);
}

// A password stored by "--set-password" in another process while this one runs is taken at the next attempt.
void TstParameterLog::passwordSetWhileRunning()
{
    AccessUtils::MasterPassword.clear();
    m_core->manager->changeAccessLevel(AccessLevel::Master, QStringLiteral("master123456"));
    QCOMPARE(m_core->manager->accessLevel(), AccessLevel::User);
    {
        // A second IniSettings on the same config.ini plays the other process: the password is
        // stored without going through the fixture's settings object.
        IniSettings other(m_core->dir.path(), QStringLiteral("config.ini"));
        QVERIFY(AccessUtils::StorePassword(other, AccessLevel::Master, QStringLiteral("master123456")));
    }
    // Without this the second attempt could succeed from a value in memory and say nothing about
    // the file being read again.
    AccessUtils::MasterPassword.clear(); // as the running program still knows it
    m_core->manager->changeAccessLevel(AccessLevel::Master, QStringLiteral("master123456"));
    QCOMPARE(m_core->manager->accessLevel(), AccessLevel::Master);
}

QTEST_GUILESS_MAIN(TstParameterLog)
#include "tst_ParameterLog.moc"
