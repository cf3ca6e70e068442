/*
 * Checks how readings of a unit's state and alarm words become event records, how those are stored
 * in a binary log and shown newest first, and how the next start learns from the files what each
 * unit last reported. A reading goes in through onStateValue() and is judged at two ends: the rows
 * of the manager's event model and the bytes of the log. Until load() is called, that model holds
 * just the events of the current run, so tests after a restart count rows from zero. The files lie
 * in one shared folder, not in the fixture's temporary one, so init() must delete them before it
 * makes a manager, while restart() leaves them for the next manager to find.
 */
#include "CoreManagerFixture.h"
#include "params/SlotManager.h"
#include "LoadedLog.h"
#include "records/LogFilterProxyModel.h"
#include "records/CoreManager.h"
#include "records/EventLogClients.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogUtils.h"
#include "util/IniSettings.h"
#include "util/Utils.h"
#include "messages/MessageHandler.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened gives an empty array, so a missing log and an empty one both
// measure 0 bytes in the size checks.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The bytes are on disk when this returns, because the QFile
// flushes and closes as it goes out of scope. A failed open marks the running test as failed but
// returns only from this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each data row as well as each plain test. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending.
class TstEventLog : public QObject
{
    Q_OBJECT

private:
    void restart();
    static QString baselinePath();

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordFileForm();
    void modelShowsNewestFirst();
    void loadIgnoresPartialTailAndAppendRealigns();
    void eventsLoggedWhileLoadingStay();
    void eventsLoggedBeforeLoadingShowOnce();
    void unreadableLogIsReported();
    void controllerStateEvents();
    void alarmBitEvents();
    void everyWordKind_data();
    void everyWordKind();
    void oneReadingOneTimeAscendingBits();
    void filtersAndSelectionSurviveABatch();
    void reachedThroughSetterSlots();
    void restartKeepsTheStatesOfTheLog_data();
    void restartKeepsTheStatesOfTheLog();
    void restartAfterAFloodOfAnotherUnit();
    void unknownStateLoggedOnce();
    void networkClientsNamedAcrossRestarts();
    void baselineFileFaults_data();
    void baselineFileFaults();
    void statusWordsByKind_data();
    void statusWordsByKind();

private:
    // Holds the running "program". Empty after cleanup() and wherever a test has ended the program
    // to change its files, so a pointer taken from the manager or its model must not be used past
    // a reset.
    std::unique_ptr<CoreManagerFixture> m_core;
};

// Carries over nothing but the files in the shared folder: the settings, slot manager and messages
// are new objects, and the settings folder is a new one too.
void TstEventLog::restart()
{
    // The program ends before it starts again.
    m_core.reset();
    // Assignment alone would build the new fixture before destroying the old one, leaving two
    // managers on the same log for a moment.
    m_core = std::make_unique<CoreManagerFixture>();
}

// The baseline is the file of each unit's last known state, which a start can use along with the
// log. Tests delete, replace or damage it by this path.
QString TstEventLog::baselinePath()
{
    return QDir(Utils::DefaultLocation).filePath(CoreManager::BaselineFileName);
}

void TstEventLog::initTestCase()
{
    // mkpath() also succeeds when the folder is already there. A failure here keeps the tests from
    // running at all, as none could write a log.
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
}

void TstEventLog::init()
{
    // The deletions come before the manager is made, because a starting manager takes the units'
    // last states from these files. With leftovers of an earlier test, a first reading could count
    // as unchanged and log nothing.
    QFile::remove(EventLogModel::DefaultPath());
    QFile::remove(baselinePath());
    QFile::remove(QDir(Utils::DefaultLocation).filePath(EventLogClients::FileName));
    m_core = std::make_unique<CoreManagerFixture>();
}

void TstEventLog::cleanup()
{
    // Runs after a failed test too, so the manager is gone before the next init() removes the
    // files under it.
    m_core.reset();
}

// Pins the seven bytes of a stored record: four for the time in seconds, lowest byte first
// (0x5E5B9F35 becomes 35 9f 5b 5e), then the address (200 is c8), the event (43 is 2b) and the
// status (01). A change of this form would make existing logs unreadable.
void TstEventLog::recordFileForm()
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(0x5E5B9F35); // 2020-03-01 11:40:05 UTC
    const EventLogRecord record(when, 200, 43, EventStatus::Occur);
    QCOMPARE(record.toByteArray().toHex(' '), QByteArray("35 9f 5b 5e c8 2b 01"));
    const EventLogRecord back = EventLogRecord::FromBytes(record.toByteArray().constData());
    // Equal because the time was built from whole seconds; the stored form has no room for
    // milliseconds.
    QCOMPARE(back.dateTime(), when);
    // The expected text is made from the same QDateTime, so the check holds in whatever time zone
    // the test runs.
    QCOMPARE(back.text(0), when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    QCOMPARE(back.text(1), QStringLiteral("200"));
    QCOMPARE(back.text(2), QStringLiteral("UA_DcBusVoltAbnormal"));
    QCOMPARE(back.text(3), QStringLiteral("Occurred"));
    // Columns run from 0 to 3; a number past them gives the word for unknown rather than failing.
    QCOMPARE(back.text(4), QStringLiteral("Unknown"));

    // A record made without values still has text for its columns: a fixed date, and the unknown
    // word for event and status.
    const EventLogRecord blank;
    QCOMPARE(blank.text(0), QStringLiteral("01.01.2000 00:00:00"));
    QCOMPARE(blank.text(3), QStringLiteral("Unknown"));
    QCOMPARE(blank.text(2), QStringLiteral("Unknown"));
}

// The file grows at its end while the view starts with the latest, so row 0 is the last record of
// the file. The vertical header keeps the place in the file: with two records, row 0 is headed 2
// and row 1 is headed 1.
void TstEventLog::modelShowsNewestFirst()
{
    const QDateTime when = QDateTime::currentDateTime();
    QByteArray bytes = EventLogRecord(when, 1, 4, 1).toByteArray();
    bytes += EventLogRecord(when.addSecs(1), 2, 3, 1).toByteArray();
    QCOMPARE(bytes.size(), 14);
    writeFile(EventLogModel::DefaultPath(), bytes);

    EventLogModel model;
    QVERIFY(loadLog(model));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("CS_Bypass"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("CS_Online"));
    QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("CS_Bypass"));
    // The event column has a tooltip repeating its name; the address column has none, which shows
    // as an invalid QVariant.
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("2"));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("1"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("LogEvent"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append(EventLogRecord(when.addSecs(2), 3, 5, 1), true);
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. A new event goes in at row 0 and pushes the
    // others down.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("3"));

    // No file is an empty history: loading still ends with the loaded signal, which loadLog()
    // waits for, and leaves no rows.
    QFile::remove(EventLogModel::DefaultPath());
    EventLogModel empty;
    QVERIFY(loadLog(empty));
    QCOMPARE(empty.rowCount(), 0);
}

void TstEventLog::loadIgnoresPartialTailAndAppendRealigns()
{
    const QDateTime when = QDateTime::currentDateTime();
    QByteArray bytes = EventLogRecord(when, 1, 4, 1).toByteArray() + EventLogRecord(when, 2, 5, 1).toByteArray();
    // Two whole records and 3 stray bytes, 17 in all. The load must count 17 / 7 = 2 records and
    // leave the rest alone.
    writeFile(EventLogModel::DefaultPath(), bytes + bytes.left(3)); // a power cut in the middle of an append

    EventLogModel model;
    QVERIFY(loadLog(model));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2"));

    m_core->manager->onStateValue(7, 0x401, 3u);
    // 21 is three records of 7, so the 3 stray bytes are gone. Had the new record been put after
    // them, the file would have 24 bytes and the third record would be read from the wrong offset.
    QCOMPARE(fileBytes(EventLogModel::DefaultPath()).size(), 21);
    EventLogModel reloaded;
    QVERIFY(loadLog(reloaded));
    QCOMPARE(reloaded.rowCount(), 3);
    QCOMPARE(reloaded.index(0, 1).data().toString(), QStringLiteral("7"));
    QCOMPARE(reloaded.index(0, 2).data().toString(), QStringLiteral("CS_Bypass"));
    // The oldest record is unharmed, so the realigning touched nothing but the tail.
    QCOMPARE(reloaded.index(2, 2).data().toString(), QStringLiteral("CS_Online"));
}

// The file is read in a worker; events logged meanwhile are kept once, after the file's.
void TstEventLog::eventsLoggedWhileLoadingStay()
{
    // Enough records, about 2.1 MB, for the worker to have real work while an event is logged.
    // Addresses run from 1 to 9, so the 12 used below can only be the new event, and the times
    // repeat every hour, so the row order can come only from the place in the file.
    constexpr int Count = 300000;
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    QByteArray bytes;
    bytes.reserve(Count * EventLogRecord::RecordSize);
    for (int i = 0; i < Count; ++i)
        bytes += EventLogRecord(start.addSecs(i % 3600), quint8(1 + i % 9), 4, 1).toByteArray();
    writeFile(EventLogModel::DefaultPath(), bytes);
    EventLogModel *model = m_core->manager->eventLogModel();
    QSignalSpy loaded(model, &LogTableModel::loaded);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    model->load();
    QVERIFY(model->isLoading());
    QVERIFY(model->loadProgress());
    m_core->manager->onStateValue(12, 0x401, 3u);
    // The event shows at once, before any of the file's records are there.
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(loaded.wait(30000));
    // The whole history arrives in one reset instead of hundreds of thousands of insertions.
    QCOMPARE(reset.count(), 1);
    QVERIFY(!model->isLoading());
    QCOMPARE(model->rowCount(), Count + 1);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("12"));
    // The last record of the file: (300000 - 1) % 9 is 2, so its address is 3. It stands directly
    // below the event logged during the load.
    QCOMPARE(model->index(1, 1).data().toString(), QString::number(1 + (Count - 1) % 9));
    QCOMPARE(model->index(Count, 1).data().toString(), QStringLiteral("1"));
    // The event went to the file too, after the records read.
    QCOMPARE(fileBytes(EventLogModel::DefaultPath()).size(), (Count + 1) * EventLogRecord::RecordSize);
}

// Five records in the file and one logged by the program make six rows. Seven would mean that the
// event was taken both from memory and from the file.
void TstEventLog::eventsLoggedBeforeLoadingShowOnce()
{
    QByteArray bytes;
    for (int i = 0; i < 5; ++i)
        bytes += EventLogRecord(QDateTime::currentDateTime(), 1, 4, 1).toByteArray();
    writeFile(EventLogModel::DefaultPath(), bytes);
    EventLogModel *model = m_core->manager->eventLogModel();
    // Logged at start, before the page asks for the history: in the file and in memory, shown once.
    m_core->manager->logEvent(0, LogEvents::ProgramStarted);
    QSignalSpy loaded(model, &LogTableModel::loaded);
    model->load();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("PG_ProgramStarted"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("CS_Online"));
}

void TstEventLog::unreadableLogIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("EventLog.bin"));
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be: it opens and does not read
    EventLogModel model(path);
    QSignalSpy failed(&model, &LogTableModel::loadFailed);
    // loaded follows even when reading failed, so a page waiting for it does not wait forever;
    // loadFailed is what tells the two cases apart and carries the text to show.
    QVERIFY(loadLog(model));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.first().at(0).toString().isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

// Key 0x401 carries a single state, not bits. One change makes one row, for the state entered; the
// state left gets no row of its own. The repeated reading of 4 adds nothing.
void TstEventLog::controllerStateEvents()
{
    EventLogModel *model = m_core->manager->eventLogModel();
    m_core->manager->onStateValue(1, 0x401, 4u);
    m_core->manager->onStateValue(1, 0x401, 4u);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("CS_Online"));
    // A unit with no history: the state it was found in, not a new one.
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Found at start"));
    // 0x0103 has 3 in its low byte, which is CS_Bypass. The unit's state is known by now, so the
    // row says it was entered, not found.
    m_core->manager->onStateValue(1, 0x401, 0x0103u); // only the low byte counts
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("CS_Bypass"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Entered"));
    m_core->manager->onStateValue(2, 0x401, 3u); // another device has its own memory
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(fileBytes(EventLogModel::DefaultPath()).size(), 21);
}

// Key 0x403 is a set of alarm bits, and only bits that differ from the last reading are logged.
// Bit 40 is there at the first reading, so it counts as active at start; bit 7 joins later, so it
// occurred, and the unchanged bit 40 makes no second row.
void TstEventLog::alarmBitEvents()
{
    EventLogModel *model = m_core->manager->eventLogModel();
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(quint64(1) << 40));
    QCOMPARE(model->rowCount(), 1);
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>((quint64(1) << 40) | (1u << 7)));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("Active at start"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("UA_DcBusVoltAbnormal"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Occurred"));
    // An undefined bit changes nothing.
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>((quint64(1) << 40) | (1u << 7) | (1u << 3)));
    QCOMPARE(model->rowCount(), 2);
    // A value that does not convert reads as 0: every set bit recovers.
    m_core->manager->onStateValue(1, 0x403, QStringLiteral("garbage"));
    // Bits 7 and 40 clear together and add two rows. They are logged in ascending order, so bit 40
    // is the newest and stands in row 0.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Cleared"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("UA_BatteryLowPrewarning"));
}

// One or two bits of each bit word, near the ends of what is used. The state words read On and
// Off, the alarm words Occurred and Cleared, for the same stored statuses 1 and 0.
void TstEventLog::everyWordKind_data()
{
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("occur");
    QTest::addColumn<QString>("recover");
    QTest::newRow("UpsState bit 24") << qulonglong(0x402) << (qulonglong(1) << 24) << "US_UpsSupplyPowerInvertor"
                                     << "On" << "Off";
    QTest::newRow("UpsState bit 58") << qulonglong(0x402) << (qulonglong(1) << 58) << "US_InputSupplyPowerMode"
                                     << "On" << "Off";
    QTest::newRow("UpsAlarm bit 63") << qulonglong(0x403) << (qulonglong(1) << 63) << "UA_RectifierFault"
                                     << "Occurred" << "Cleared";
    QTest::newRow("MonitorState bit 9") << qulonglong(0x404) << qulonglong(0x0200) << "MS_BatteryMonitorConnected"
                                        << "On" << "Off";
    QTest::newRow("MonitorAlarm bit 8") << qulonglong(0x405) << qulonglong(0x0100) << "MA_OverMaintenanceTime"
                                        << "Occurred" << "Cleared";
}

void TstEventLog::everyWordKind()
{
    QFETCH(qulonglong, key);
    QFETCH(qulonglong, value);
    QFETCH(QString, event);
    QFETCH(QString, occur);
    QFETCH(QString, recover);
    EventLogModel *model = m_core->manager->eventLogModel();
    // The words at 0x402 and 0x403 are 64 bits wide and those at 0x404 and 0x405 come as 32-bit
    // values, so each reading is handed over in its own type.
    const QVariant reading = key <= 0x403 ? QVariant::fromValue(value) : QVariant(uint(value));
    const QVariant clear = key <= 0x403 ? QVariant::fromValue(qulonglong(0)) : QVariant(0u);
    // A first reading of zero logs nothing but does make the unit known. Without it the next
    // reading would be logged as present at start, not as a change.
    m_core->manager->onStateValue(5, key, clear);
    QCOMPARE(model->rowCount(), 0);
    m_core->manager->onStateValue(5, key, reading);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), event);
    QCOMPARE(model->index(0, 3).data().toString(), occur);
    m_core->manager->onStateValue(5, key, reading);
    QCOMPARE(model->rowCount(), 1);
    m_core->manager->onStateValue(5, key, clear);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 2).data().toString(), event);
    QCOMPARE(model->index(0, 3).data().toString(), recover);
    const QByteArray file = fileBytes(EventLogModel::DefaultPath());
    QCOMPARE(file.size(), 14);
    // Offset 4 is the address in the first record, offset 6 its status (1, set), and offset 13 the
    // status of the second record (7 + 6), which is 0 for cleared.
    QCOMPARE(quint8(file.at(4)), quint8(5));
    QCOMPARE(quint8(file.at(6)), quint8(1));
    QCOMPARE(quint8(file.at(13)), quint8(0));
}

void TstEventLog::oneReadingOneTimeAscendingBits()
{
    EventLogModel *model = m_core->manager->eventLogModel();
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    // The bits are named out of order on purpose of the check: the log must have them ascending,
    // 11, 24, 58.
    m_core->manager->onStateValue(3, 0x402, QVariant::fromValue((qulonglong(1) << 58) | (1u << 11) | (1u << 24)));
    // One insertion of the whole batch at the top, no reset.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    // First row 0 and last row 2: three events in one signal.
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    QCOMPARE(model->rowCount(), 3);
    const QByteArray file = fileBytes(EventLogModel::DefaultPath());
    QCOMPARE(file.size(), 21);
    // The event byte is the sixth of each record, so it lies at 5, 12 and 19. Bits 11, 24 and 58
    // are events 12, 25 and 37: the numbers follow the list of defined bits, not the bit position
    // alone.
    QCOMPARE(quint8(file.at(5)), quint8(12));
    QCOMPARE(quint8(file.at(12)), quint8(25));
    QCOMPARE(quint8(file.at(19)), quint8(37));
    // The four time bytes of the second and third record equal the first's, so one reading is
    // stamped once, not once per bit.
    QCOMPARE(file.left(4), file.mid(7, 4));
    QCOMPARE(file.left(4), file.mid(14, 4));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("US_InputSupplyPowerMode"));
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("US_PowerSavingMode"));
}

// A view filtered to one unit must keep its selection while events arrive. That works only if new
// rows come as insertions, since a model reset makes persistent indexes invalid and clears the
// selection.
void TstEventLog::filtersAndSelectionSurviveABatch()
{
    EventLogModel *model = m_core->manager->eventLogModel();
    m_core->manager->onStateValue(3, 0x402, QVariant::fromValue(qulonglong(1) << 11));
    m_core->manager->onStateValue(4, 0x402, QVariant::fromValue(qulonglong(1) << 11));
    LogFilterProxyModel byDate;
    byDate.setSourceModel(model);
    LogFilter filter;
    filter.setAddress(3);
    QSignalSpy filtered(&byDate, &LogFilterProxyModel::filteringFinished);
    byDate.setFilter(filter);
    // Filtering ends with a signal of its own, so the rows are counted only after it.
    QVERIFY(filtered.wait());
    QItemSelectionModel selection(&byDate);
    QCOMPARE(byDate.rowCount(), 1);
    selection.select(byDate.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A persistent index follows its row when others are inserted above; a plain QModelIndex would
    // go on saying row 0.
    const QPersistentModelIndex selected = byDate.index(0, 2);
    QSignalSpy filterReset(&byDate, &QAbstractItemModel::modelReset);

    // Another change of device 3 arrives: a batch of two bits.
    m_core->manager->onStateValue(3, 0x402, QVariant::fromValue((qulonglong(1) << 58) | (1u << 11) | (1u << 24)));
    QCOMPARE(filterReset.count(), 0);
    QCOMPARE(byDate.rowCount(), 3);
    QVERIFY(selected.isValid());
    // Bit 11 was set already, so only bits 24 and 58 are new. Their two rows go in above, and the
    // selected one moves from 0 to 2.
    QCOMPARE(selected.row(), 2);
    QVERIFY(selection.isRowSelected(2, QModelIndex()));
    QCOMPARE(selection.selectedRows().size(), 1);
}

// The other tests call onStateValue() directly; this one takes the way through the slot manager,
// where the manager registers one setter for each key from 0x401 to 0x405.
void TstEventLog::reachedThroughSetterSlots()
{
    // Registered for every device, whichever is current.
    for (unsigned long key = 0x401; key <= 0x405; ++key) {
        const QVector<SetterSlot *> slots_ = m_core->slotManager->setterSlotList(key);
        QCOMPARE(slots_.size(), 1);
        QCOMPARE(slots_.first()->type(), RegisterType::AnyDevice);
    }
    // The setter takes the address and then the value, so the reading is logged for unit 9 with no
    // current device chosen.
    m_core->slotManager->setterSlotList(0x401).first()->setter()(9, 6u);
    QCOMPARE(m_core->manager->eventLogModel()->index(0, 1).data().toString(), QStringLiteral("9"));
    QCOMPARE(m_core->manager->eventLogModel()->index(0, 2).data().toString(), QStringLiteral("CS_AccTest"));
}

// A restart starts from what the log last says of each unit: an unchanged unit logs nothing, a change logs as
// usual, and a unit the log has never seen logs the state it was found in. Whether the baseline file is there,
// is missing (a log of an older version) or lags behind the log (the program ended before writing it).
void TstEventLog::restartKeepsTheStatesOfTheLog_data()
{
    QTest::addColumn<QString>("baseline");
    QTest::newRow("baseline file") << "kept";
    QTest::newRow("no baseline file") << "removed";
    QTest::newRow("baseline behind the log") << "behind";
}

void TstEventLog::restartKeepsTheStatesOfTheLog()
{
    QFETCH(QString, baseline);
    const quint64 states = (quint64(1) << 58) | (quint64(1) << 24);
    // With no delay the first baseline file appears while the program is still running, which the
    // "behind" case needs.
    m_core->manager->setBaselineSaveDelay(0);
    m_core->manager->onStateValue(1, 0x401, 4u);
    m_core->manager->onStateValue(1, 0x402, QVariant::fromValue<qulonglong>(states | (quint64(1) << 56)));
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY(QFile::exists(baselinePath()));
    // A copy from the time when bit 56 was still set and no alarm had been seen. Put back later,
    // it disagrees with the log on both, and the start must take the newer records into account.
    const QByteArray early = fileBytes(baselinePath());
    m_core->manager->onStateValue(1, 0x402, QVariant::fromValue<qulonglong>(states)); // charging ended
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(quint64(1) << 54));
    m_core->manager->onStateValue(1, 0x405, 0x0400u);
    m_core->manager->logEvent(0, LogEvents::ProgramStopped);
    m_core.reset();
    if (baseline == QLatin1String("removed")) {
        QVERIFY(QFile::remove(baselinePath()));
    } else if (baseline == QLatin1String("behind")) {
        QFile file(baselinePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(early), early.size());
    }
    // Measured after the manager is gone, so whatever it wrote while ending is counted and the
    // later comparison sees only the new run.
    const int before = fileBytes(EventLogModel::DefaultPath()).size();

    m_core = std::make_unique<CoreManagerFixture>();
    EventLogModel *model = m_core->manager->eventLogModel();
    m_core->manager->onStateValue(1, 0x401, 4u);
    m_core->manager->onStateValue(1, 0x402, QVariant::fromValue<qulonglong>(states));
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(quint64(1) << 54));
    // This word was never reported before the restart. Zero has no bits to log, so it stays silent
    // like the known ones.
    m_core->manager->onStateValue(1, 0x404, 0u);
    m_core->manager->onStateValue(1, 0x405, 0x0400u);
    // The new model was not loaded, so zero rows means that this run logged nothing; the file size
    // says the same of the disk.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(fileBytes(EventLogModel::DefaultPath()).size(), before);

    // A real change right after the restart: bit 54 was remembered as set, so its absence is
    // logged as cleared.
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(0));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("UA_FanFault"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Cleared"));
    m_core->manager->onStateValue(2, 0x401, 5u);
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Found at start"));

    // And the next restart starts from all of it.
    restart();
    // These are the last values of the previous run, including the unit 2 that was first seen
    // there.
    m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(0));
    m_core->manager->onStateValue(2, 0x401, 5u);
    QCOMPARE(m_core->manager->eventLogModel()->rowCount(), 0);
}

void TstEventLog::restartAfterAFloodOfAnotherUnit()
{
    const quint64 states = (quint64(1) << 58) | (quint64(1) << 24);
    // Captures this rather than the manager, so the same lambda reaches the new manager after
    // m_core has been replaced.
    const auto answer = [this, states] {
        m_core->manager->onStateValue(1, 0x401, 4u);
        m_core->manager->onStateValue(1, 0x402, QVariant::fromValue<qulonglong>(states));
        m_core->manager->onStateValue(1, 0x403, QVariant::fromValue<qulonglong>(quint64(1) << 54));
        m_core->manager->onStateValue(1, 0x404, 0x0200u);
        m_core->manager->onStateValue(1, 0x405, 0x0400u);
    };
    answer();
    m_core.reset();
    // 1.2 million records of unit 2 after unit 1's, more than any tail read at start: written past the
    // baseline, the worst case.
    {
        QByteArray flood;
        flood.reserve(1200000 * EventLogRecord::RecordSize);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The event alternates between set and cleared, about 8.4 MB in all, so the last word on
        // unit 1 lies far from the end of the file.
        for (int i = 0; i < 1200000; ++i)
            flood += EventLogRecord(now, 2, LogEvent(54), i % 2 ? EventStatus::Occur : EventStatus::Recover).toByteArray();
        QFile log(EventLogModel::DefaultPath());
        QVERIFY(log.open(QIODevice::Append));
        QCOMPARE(log.write(flood), flood.size());
    }
    // Taken after the block above has closed the log, so buffered records are counted too.
    const qint64 before = QFileInfo(EventLogModel::DefaultPath()).size();
    m_core = std::make_unique<CoreManagerFixture>();
    m_core->manager->setRecordsKept(false);
    answer();
    // Every answer repeats what unit 1 said before the flood. A single event logged for it would
    // add 7 bytes.
    QCOMPARE(QFileInfo(EventLogModel::DefaultPath()).size(), before);
}

void TstEventLog::unknownStateLoggedOnce()
{
    // A state the vocabulary does not know is logged as unknown when found, and not again at every start.
    m_core->manager->onStateValue(1, 0x401, 20u);
    QCOMPARE(m_core->manager->eventLogModel()->rowCount(), 1);
    QCOMPARE(m_core->manager->eventLogModel()->index(0, 2).data().toString(), LogUtils::eventName(LogEvents::Unknown));
    restart();
    // The same number again is no change, though its record names no known state. The following 4
    // is one, and gives this run its first row.
    m_core->manager->onStateValue(1, 0x401, 20u);
    QCOMPARE(m_core->manager->eventLogModel()->rowCount(), 0);
    m_core->manager->onStateValue(1, 0x401, 4u);
    QCOMPARE(m_core->manager->eventLogModel()->rowCount(), 1);
}

void TstEventLog::networkClientsNamedAcrossRestarts()
{
    m_core->manager->logClientCommand(3, LogEvents::BatteryTestStarted, EventStatus::CommandSent, QStringLiteral("mon"),
                                      QStringLiteral("192.0.2.7"));
    // A name that would break the file's lines, and the Control page's record between them: named by level.
    m_core->manager->logCommand(3, LogEvents::InvertorTurnedOff, EventStatus::CommandSent);
    m_core->manager->logClientCommand(3, LogEvents::InvertorTurnedOff, EventStatus::CommandRefused,
                                      QStringLiteral("ev\til\nname"), QStringLiteral("::1"));
    // Newest first, so the reverse of the order of the calls. The tab and the line break in the
    // name have become spaces.
    const QStringList expected = {"Refused (Network UPS Tools user ev il name at ::1)", "Sent (User)",
                                  "Sent (Network UPS Tools user mon at 192.0.2.7)"};
    const auto statuses = [](const EventLogModel &model) {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, 3).data().toString();
        return texts;
    };
    QCOMPARE(statuses(*m_core->manager->eventLogModel()), expected);

    // Read back from the files, as the next start or the desktop program on the service's folder does.
    restart();
    EventLogModel *model = m_core->manager->eventLogModel();
    // A fresh manager's model is empty until loaded; the texts now come from the log and the file
    // of client names together. The unnamed record in the middle shows that names are matched to
    // their own records, not just counted off.
    QVERIFY(loadLog(*model));
    QCOMPARE(statuses(*model), expected);
    // Without the names' file the records still say who: a network client.
    m_core.reset();
    QVERIFY(QFile::remove(QDir(Utils::DefaultLocation).filePath(EventLogClients::FileName)));
    EventLogModel bare;
    QVERIFY(loadLog(bare));
    QCOMPARE(bare.index(0, 3).data().toString(), QStringLiteral("Refused (Network UPS Tools client)"));
}

// Where a row gives a state for unit 1, it is 5 while the log says 4. A start that believed it
// would take the reading of 4 for a change and log a row, which is how the test notices.
void TstEventLog::baselineFileFaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("\x00\xff garbage");
    QTest::newRow("another version") << QByteArray(R"({"version": 2, "logSize": 0, "units": {}})");
    QTest::newRow("no log size") << QByteArray(R"({"version": 1, "units": {"1": {"state": 5}}})");
    QTest::newRow("log size beyond the log") << QByteArray(R"({"version": 1, "logSize": 99999999, "units": {"1": {"state": 5}}})");
    // The log size is right here: one record of 7 bytes. What is odd lies in the units: a key that
    // is no number, an address of 900 that does not fit the record's single byte, and a state
    // given as text.
    QTest::newRow("odd units") << QByteArray(R"({"version": 1, "logSize": 7, "units": {"x": {}, "900": {"state": 5}, "1": {"state": "4"}}})");
}

void TstEventLog::baselineFileFaults()
{
    // A baseline that cannot be trusted is passed over for the log itself, which says unit 1 is online.
    QFETCH(QByteArray, content);
    m_core->manager->onStateValue(1, 0x401, 4u);
    // The program is ended first, so that the content written below is what the next start finds.
    m_core.reset();
    QFile file(baselinePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Closed before the manager is made; otherwise the content could still sit in the QFile's
    // buffer when the file is read.
    file.close();
    m_core = std::make_unique<CoreManagerFixture>();
    m_core->manager->onStateValue(1, 0x401, 4u);
    const int rows = m_core->manager->eventLogModel()->rowCount();
    // Trusted but odd: the state given as text is no state, so it is found at start again; otherwise nothing.
    QCOMPARE(rows, QTest::currentDataTag() == QByteArray("odd units") ? 1 : 0);
}

// The same status number reads differently by kind of event: 1 is Occurred for a program event
// here, but On for a state bit and Entered for a controller state in the tests above. For commands
// the status packs the outcome with who gave it: 0 is User, 1 Master, 2 Servicer.
void TstEventLog::statusWordsByKind_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    QTest::newRow("program started") << int(LogEvents::ProgramStarted) << 1 << "PG_ProgramStarted" << "Occurred";
    QTest::newRow("port lost") << int(LogEvents::PortLost) << 1 << "PG_PortLost" << "Occurred";
    QTest::newRow("port restored") << int(LogEvents::PortRestored) << 1 << "PG_PortRestored" << "Occurred";
    QTest::newRow("command sent") << int(LogEvents::InvertorTurnedOff)
                                  << int(EventStatus::command(EventStatus::CommandSent, 2)) << "CMD_InvertorTurnOff"
                                  << "Sent (Servicer)";
    QTest::newRow("command refused") << int(LogEvents::BatteryTestStarted)
                                     << int(EventStatus::command(EventStatus::CommandRefused, 0))
                                     << "CMD_BatteryTestStart" << "Refused (User)";
    // The same outcome as in the next row, yet worded Accepted for a settings upload and Carried
    // out for a battery test.
    QTest::newRow("settings accepted") << int(LogEvents::SettingsUploaded)
                                       << int(EventStatus::command(EventStatus::CommandCarriedOut, 1))
                                       << "CMD_SettingsUpload" << "Accepted (Master)";
    QTest::newRow("command of a network client")
        << int(LogEvents::BatteryTestStarted)
        << int(EventStatus::command(EventStatus::CommandCarriedOut, EventStatus::NetworkClient))
        << "CMD_BatteryTestStart" << "Carried out (Network UPS Tools client)";
    // An outcome without a level is given alone, with no brackets after it.
    QTest::newRow("command of no level") << int(LogEvents::WorkingModeSet) << int(EventStatus::CommandNotCarriedOut)
                                         << "CMD_WorkingMode" << "Not carried out";
    QTest::newRow("state left") << 4 << 0 << "CS_Online" << "Left";
    QTest::newRow("status bit at start") << 37 << 2 << "US_InputSupplyPowerMode" << "On at start";
    // 9 is no status of an alarm event, so the word is unknown while the event keeps its name.
    QTest::newRow("unknown status") << 43 << 9 << "UA_DcBusVoltAbnormal" << "Unknown";
}

void TstEventLog::statusWordsByKind()
{
    QFETCH(int, event);
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(QString, words);
    // Through the file form, as an export or a later start reads it.
    const EventLogRecord record(QDateTime::currentDateTime(), 0, LogEvent(event), quint8(status));
    // Going through the bytes proves that outcome and level together survive in the single status
    // byte.
    const EventLogRecord back = EventLogRecord::FromBytes(record.toByteArray().constData());
    QCOMPARE(back.text(2), name);
    QCOMPARE(back.text(3), words);
}

// Creates the application object that timers and queued signals need, then runs the slots. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TstEventLog)
#include "tst_EventLog.moc"
