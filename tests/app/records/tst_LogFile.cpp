#include "CoreManagerFixture.h"
#include "SmallDisk.h"

#include "LoadedLog.h"
#include "messages/MessageHandler.h"
#include "records/CoreManager.h"
#include "records/EventLogModel.h"
#include "records/EventLogRecord.h"
#include "records/LogFile.h"
#include "records/LogSpool.h"
#include "records/ParameterLogModel.h"
#include "records/ParameterLogRecord.h"
#include "modbus/KeyUtils.h"
#include "modbus/RegisterBits.h"
#include "util/PrivateFile.h"
#include "util/Utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int RecordSize = 8;

// A record that says its own place in the sequence, twice, so that a torn one shows.
QByteArray numbered(quint32 number)
{
    QByteArray record(RecordSize, '\0');
    qToLittleEndian(number, record.data());
    qToLittleEndian(~number, record.data() + 4);
    return record;
}

// The records' numbers, or an empty list when one is torn or out of sequence.
QVector<quint32> numbers(const LogFile &file)
{
    QVector<quint32> found;
    bool whole = true;
    file.read([&](const char *records, int count) {
        for (int i = 0; i < count; ++i) {
            const quint32 number = qFromLittleEndian<quint32>(records + i * RecordSize);
            const quint32 check = qFromLittleEndian<quint32>(records + i * RecordSize + 4);
            whole = whole && check == ~number && number == quint32(found.size());
            found.append(number);
        }
    });
    return whole ? found : QVector<quint32>();
}

} // namespace

// The log files hold whole records whatever happens to the disk or the program.
class TstLogFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsRecordsUntilThereIsRoom();
    void unwritableDeviceFails();
    void killedWriterLeavesWholeRecords();
    void failureToldOnceUntilItWorksAgain();
    void filesKeepTheirModeWhateverTheUmask();
    void fullDiskAtTheStopIsSpooledAndWrittenNext();
};

void TstLogFile::fullDiskKeepsRecordsUntilThereIsRoom()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("disk")), QStringLiteral("32k"));
    if (!disk.mounted)
        QSKIP("needs root and permission to mount a small file system");
    LogFile file(disk.path + QStringLiteral("/log.bin"), RecordSize);
    quint32 next = 0;
    while (file.append(numbered(next)))
        ++next;
    QVERIFY2(file.errorString().contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(file.errorString()));
    QCOMPARE(file.pendingRecords(), 1);
    QCOMPARE(QFileInfo(file.path()).size() % RecordSize, 0);
    // More arrive while the disk stays full: they wait too.
    for (int i = 0; i < 5; ++i)
        QVERIFY(!file.append(numbered(++next)));
    QCOMPARE(file.pendingRecords(), 6);

    // Room again (the operator cleared the log): everything waiting goes in, in order, before the new record.
    QVERIFY(QFile::resize(file.path(), 0));
    QVERIFY(file.append(numbered(++next)));
    QCOMPARE(file.pendingRecords(), 0);
    QVERIFY(file.errorString().isEmpty());
    QByteArray bytes;
    QVERIFY(file.read([&bytes](const char *records, int count) { bytes.append(records, count * RecordSize); }));
    QCOMPARE(bytes.size(), 7 * RecordSize);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData()), next - 6);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 6 * RecordSize), next);
}

void TstLogFile::unwritableDeviceFails()
{
    LogFile full(QStringLiteral("/dev/full"), RecordSize);
    QVERIFY(!full.append(numbered(0)));
    QVERIFY(!full.errorString().isEmpty());
    QCOMPARE(full.pendingRecords(), 1);
    // What waits is bounded: beyond the limit the oldest go, and are counted.
    QByteArray many;
    for (int i = 0; i < LogFile::MaxPendingRecords + 9; ++i)
        many += numbered(quint32(i + 1));
    QVERIFY(!full.append(many));
    QCOMPARE(full.pendingRecords(), LogFile::MaxPendingRecords);
    QCOMPARE(full.droppedRecords(), qint64(10));
}

// A writer killed in the middle of its appends leaves only whole records, each in its place.
void TstLogFile::killedWriterLeavesWholeRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.bin"));
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--append-forever"), path});
        QVERIFY(writer.waitForStarted());
        const qint64 before = QFileInfo(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > before + 4000 * RecordSize, 10000);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        const LogFile file(path, RecordSize);
        const QVector<quint32> found = numbers(file);
        QVERIFY2(!found.isEmpty(), "a torn or misplaced record");
    }
}

void TstLogFile::failureToldOnceUntilItWorksAgain()
{
    CoreManagerFixture core;
    core.messages->setErrorDelay(10);
    QSignalSpy told(core.messages.get(), &MessageHandler::messageAdded);
    // The log file's name taken by a folder: nothing can be written there.
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
    const QString path = EventLogModel::DefaultPath();
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    const auto event = [&core](int address, quint32 state) {
        core.manager->onStateValue(address, 0x401, state);
    };
    event(1, 3);
    QTRY_COMPARE(told.count(), 1);
    QTRY_VERIFY(core.messages->shownText().startsWith(QStringLiteral("Event log not written: ")));
    event(2, 3);
    event(3, 3);
    QCOMPARE(told.count(), 1);
    QCOMPARE(core.manager->eventLogModel()->rowCount(), 3);

    // Writable again: the three waiting records go in with the next one.
    QVERIFY(QDir(path).removeRecursively());
    event(4, 3);
    QCOMPARE(QFileInfo(path).size(), 4 * 7);
    QCOMPARE(told.count(), 1);
    // A new failure after it worked is told again.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    event(5, 3);
    QCOMPARE(told.count(), 2);
    QVERIFY(QDir(path).removeRecursively());
}

// Password digests for the owner only, the logs for the owner and a group of operators, though the umask would
// let everyone read them.
void TstLogFile::filesKeepTheirModeWhateverTheUmask()
{
    // Made afresh, whatever the cases before left there.
    for (const char *name : {"/EventLog.bin", "/EventLogClients.tsv", "/EventLogBaseline.json"}) {
        const QString path = Utils::DefaultLocation + QLatin1String(name);
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
    const mode_t before = ::umask(0);
    {
        CoreManagerFixture site;
        site.manager->setBaselineSaveDelay(0);
        site.manager->onStateValue(3, Keys::ControllerState, 4u);
        site.manager->logClientCommand(3, LogEvents::BatteryTestStarted, EventStatus::CommandSent, QStringLiteral("admin"),
                                       QStringLiteral("127.0.0.1"));
        site.settings->setValue(QStringLiteral("Devices"), QStringLiteral("DeviceVector"), QVariantList{3, QStringLiteral("Lab")});
        site.settings->sync();
        const QString dir = Utils::DefaultLocation;
        QTRY_VERIFY(QFile::exists(dir + QStringLiteral("/EventLogBaseline.json")));
        ::umask(before);
        QCOMPARE(PrivateFile::ModeOf(site.dir.filePath(QStringLiteral("config.ini"))), 0600);
        for (const char *log : {"/EventLog.bin", "/EventLogClients.tsv", "/EventLogBaseline.json"})
            QCOMPARE(PrivateFile::ModeOf(dir + QLatin1String(log)), 0640);
    }
    ::umask(before);
}

// Records the full disk did not take by the stop go to the room kept for them at start, and into the log at
// the next start, in order, with a word each time.
void TstLogFile::fullDiskAtTheStopIsSpooledAndWrittenNext()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("disk")), QStringLiteral("1m"));
    if (!disk.mounted)
        QSKIP("needs root and permission to mount a small file system");
    CoreManagerFixture site;
    const auto manager = [&] {
        return std::make_unique<CoreManager>(site.slotManager.get(), nullptr, site.messages.get(), site.settings.get(),
                                             disk.path);
    };
    auto first = manager();
    first->logEvent(LogEvents::ProgramAddress, LogEvents::ProgramStarted);
    // The rest of the disk taken by something else.
    QFile filler(disk.fill());
    // More than the log's last block still takes.
    const int logged = 1000;
    for (int i = 1; i < logged; ++i)
        first->logEvent(1 + i % 200, LogEvent(i % 2 ? ControllerStates::AccMode : ControllerStates::Online));
    first->logEvent(LogEvents::ProgramAddress, LogEvents::ProgramStopped);
    const CoreManager::Unwritten left = first->finishLogs();
    QVERIFY(left.events > 0);
    QCOMPARE(left.keptEvents, left.events);
    QVERIFY2(left.error.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(left.error));
    first.reset();
    const QString log = disk.path + QLatin1Char('/') + EventLogModel::FileName;
    QCOMPARE(QFileInfo(log).size(), qint64(logged + 1 - left.events) * EventLogRecord::RecordSize);

    // Still full at the next start: they wait with that run's records, and are spooled again at its stop.
    QSignalSpy told(site.messages.get(), &MessageHandler::messageAdded);
    const auto toldText = [&told] {
        QStringList texts;
        for (const QList<QVariant> &message : told)
            texts << message.first().toString();
        return texts.join(QLatin1Char('\n'));
    };
    auto second = manager();
    // The catalogue words the plurals; without it the source's "record(s)" shows.
    QTRY_VERIFY2(toldText().contains(QRegularExpression(
                     QStringLiteral("%1 event records?(\\(s\\))? and 0 parameter rows?(\\(s\\))? left by the last stop wait "
                                    "to be written")
                         .arg(left.events))),
                 qPrintable(toldText()));
    QCOMPARE(second->finishLogs().keptEvents, left.events);
    second.reset();

    // Room again: the next start writes them, in order, after what was there.
    QVERIFY(QFile::remove(filler.fileName()));
    told.clear();
    auto third = manager();
    QTRY_VERIFY2(toldText().contains(QStringLiteral("left by the last stop written to the logs")), qPrintable(toldText()));
    QCOMPARE(QFileInfo(log).size(), qint64(logged + 1) * EventLogRecord::RecordSize);
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    for (int i = 1; i < logged; ++i)
        QCOMPARE(quint8(bytes.at(4 + i * EventLogRecord::RecordSize)), quint8(1 + i % 200));
    QCOMPARE(quint8(bytes.at(5 + logged * EventLogRecord::RecordSize)), quint8(LogEvents::ProgramStopped));
    QVERIFY(third->finishLogs().isEmpty());
    QVERIFY(LogSpool(disk.path + QStringLiteral("/LogSpool.bin")).read().isEmpty());
}

int main(int argc, char **argv)
{
    // The writer the kill test starts: appends numbered records until it is killed.
    if (argc == 3 && qstrcmp(argv[1], "--append-forever") == 0) {
        QCoreApplication app(argc, argv);
        LogFile file(QString::fromLocal8Bit(argv[2]), RecordSize);
        const QVector<quint32> existing = numbers(file);
        for (quint32 next = quint32(existing.size());; ++next)
            file.append(numbered(next));
    }
    QCoreApplication app(argc, argv);
    TstLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LogFile.moc"
