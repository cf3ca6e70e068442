/*
 * Drives the event log page, and at the end the parameter log page, through their widgets, looked
 * up by object name, and checks filtering, exporting, unit names and the logging period. Events
 * enter through the manager's onStateValue() and reach the table by way of the log model and the
 * page's filter model. Filters and exports run as background work, so a test starts one, waits in
 * settled() and then reads the table, the labels or the written file. Outcomes are told by
 * signals, so a spy has to exist before the action it watches. Each test gets a fresh chain of
 * objects holding three known events.
 */
#include "records/CoreManagerFixture.h"

#include "async/JobControl.h"
#include "devices/DeviceField.h"
#include "devices/DeviceModel.h"
#include "hub/ConnectionHub.h"
#include "pages/WdgEventLog.h"
#include "pages/WdgParameterLog.h"
#include "params/TimeManager.h"
#include "records/EventLogModel.h"
#include "records/LogFilterProxyModel.h"
#include "util/PasswordDigest.h"
#include "util/Utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

class TstWdgLogPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressFilter();
    void dateFilter();
    void exportChoosesModel();
    void clearLogButton();
    void longWorkShowsProgressAndCancels();
    void unitNamesBesideAddresses();
    void exportReportsHowItWent_data();
    void exportReportsHowItWent();
    void exportNeverReplacesADevice_data();
    void exportNeverReplacesADevice();
    void loggingPeriod_data();
    void loggingPeriod();

private:
    // Searches the page's whole widget tree. A name that is not there, or belongs to a widget of
    // another type, gives null, and the tests use the result unchecked: an object name changed in
    // the page must be changed here too.
    template <typename T>
    T *child(QWidget *page, const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    // The texts of the address column in the order the view's model gives them, so one comparison
    // checks which rows are there and how they are sorted.
    QStringList addresses(QTableView *view) const;
    // Waits until the page has no work under way.
    bool settled() const
    {
        // Events are processed during the wait, which lets the background work report its end.
        // After 20 seconds without that it gives false, hence QVERIFY around the calls.
        return QTest::qWaitFor([this] { return !m_page->isWorking(); }, 20000);
    }

    // Declared in the order they are created: the later ones are given raw pointers to the earlier
    // ones and must go first.
    std::unique_ptr<CoreManagerFixture> m_core;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<DeviceModel> m_devices;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<WdgEventLog> m_page;
};

void TstWdgLogPages::initTestCase()
{
    // Runs once, before the first init(). mkpath() also succeeds when the folder already exists,
    // so a repeated run passes.
    QVERIFY(QDir().mkpath(Utils::DefaultLocation));
}

// Called before every test function, and before every row of a data-driven one, so rows do not see
// each other's records.
void TstWdgLogPages::init()
{
    // Has to come before the manager is made, or records left by an earlier test could add to the
    // three below. The result is not checked, as there may be no file to remove.
    QFile::remove(EventLogModel::DefaultPath());
    m_core = std::make_unique<CoreManagerFixture>();
    m_hub = std::make_unique<ConnectionHub>();
    m_devices = std::make_unique<DeviceModel>(m_hub.get(), m_core->slotManager.get(), m_core->messages.get(),
                                              m_core->settings.get());
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_devices.get());
    m_page = std::make_unique<WdgEventLog>(m_hub.get(), m_core->slotManager.get(), m_devices.get(), m_time.get(),
                                           m_core->manager.get(), m_core->settings.get());
    // Oldest first: unit 5 goes to state 4, unit 15 to state 4, unit 5 to state 3. The tests read
    // 4 as CS_Online and 3 as CS_Bypass, with the newest on top, so the address column shows 5,
    // 15, 5. Row counts further down start from these three.
    m_core->manager->onStateValue(5, 0x401, 4u);
    m_core->manager->onStateValue(15, 0x401, 4u);
    m_core->manager->onStateValue(5, 0x401, 3u);
    QVERIFY(settled());
}

void TstWdgLogPages::cleanup()
{
    // The reverse of the order in init(): the page goes while everything it was given pointers to
    // still exists, and the core fixture goes last.
    m_page.reset();
    m_time.reset();
    m_devices.reset();
    m_hub.reset();
    m_core.reset();
}

QStringList TstWdgLogPages::addresses(QTableView *view) const
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 1).data().toString();
    return texts;
}

void TstWdgLogPages::addressFilter()
{
    auto *view = child<QTableView>(m_page.get(), "tvLog");
    QCOMPARE(addresses(view), QStringList({"5", "15", "5"}));
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentFilters")->text(), QStringLiteral("show All addresses; All dates"));
    // The reset button can be used just while an address filter is in force.
    QVERIFY(!child<QPushButton>(m_page.get(), "btResetAddressFilter")->isEnabled());

    // Setting the number changes no rows by itself; the filter is taken over by the Apply button,
    // and the labels follow once the work is done.
    child<QSpinBox>(m_page.get(), "numAddressFilter")->setValue(5);
    child<QPushButton>(m_page.get(), "btApplyAddressFilter")->click();
    QVERIFY(settled());
    QCOMPARE(addresses(view), QStringList({"5", "5"}));
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentAddress")->text(), QStringLiteral("address = 5"));
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentFilters")->text(), QStringLiteral("show address = 5; All dates"));
    QVERIFY(child<QPushButton>(m_page.get(), "btResetAddressFilter")->isEnabled());

    // New events appear at the top when they pass the filter.
    m_core->manager->onStateValue(5, 0x401, 6u);
    // Logged but filtered out: the log now holds five records, the table three. There is no
    // settled() before the check, because a new event has to pass through the filter at once,
    // without background work.
    m_core->manager->onStateValue(15, 0x401, 6u);
    QCOMPARE(addresses(view), QStringList({"5", "5", "5"}));
    QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("CS_AccTest"));

    // A filter that leaves nothing says so over the table.
    auto *note = child<QLabel>(m_page.get(), "stNoRecords");
    QVERIFY(note->isHidden());
    child<QSpinBox>(m_page.get(), "numAddressFilter")->setValue(7);
    child<QPushButton>(m_page.get(), "btApplyAddressFilter")->click();
    QVERIFY(settled());
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), QStringLiteral("No records match the filter"));
    // The first record of unit 7 matches the filter in force, so the note must go without the
    // filter being applied again.
    m_core->manager->onStateValue(7, 0x401, 6u);
    QVERIFY(note->isHidden());

    child<QPushButton>(m_page.get(), "btResetAddressFilter")->click();
    QVERIFY(settled());
    // Three records from init(), two logged under the filter for unit 5 and one under the filter
    // for unit 7.
    QCOMPARE(view->model()->rowCount(), 6);
    QVERIFY(note->isHidden());
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentAddress")->text(), QStringLiteral("All addresses"));
}

void TstWdgLogPages::dateFilter()
{
    auto *view = child<QTableView>(m_page.get(), "tvLog");
    auto *from = child<QDateEdit>(m_page.get(), "dateMin");
    auto *to = child<QDateEdit>(m_page.get(), "dateMax");
    // The last day takes part only when its check box is ticked; until then the range is
    // open-ended and the label has just a "from" part.
    QVERIFY(!to->isEnabled());
    // A range beginning tomorrow leaves out the records made today in init().
    from->setDate(QDate::currentDate().addDays(1));
    child<QPushButton>(m_page.get(), "btApplyDateFilter")->click();
    QVERIFY(settled());
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentDate")->text(),
             QStringLiteral("from %1").arg(QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"))));

    from->setDate(QDate::currentDate().addDays(-1));
    child<QCheckBox>(m_page.get(), "chbUseMaxDate")->setChecked(true);
    QVERIFY(to->isEnabled());
    // The last day counts in full: with today as the end, the three records made moments ago still
    // pass.
    to->setDate(QDate::currentDate());
    child<QPushButton>(m_page.get(), "btApplyDateFilter")->click();
    QVERIFY(settled());
    QCOMPARE(view->model()->rowCount(), 3);
    QVERIFY(child<QLabel>(m_page.get(), "fdCurrentDate")->text().contains(QStringLiteral(" to ")));

    // A first day after the last moves the last day along.
    from->setDate(QDate::currentDate().addDays(3));
    // setDate() does not send editingFinished, which comes from the user leaving the field or
    // pressing Enter, so the test sends it itself.
    emit from->editingFinished();
    QCOMPARE(to->date(), QDate::currentDate().addDays(3));
    // The other way round: a last day two days back, before the first day three days ahead, pulls
    // the first day back to it.
    to->setDate(QDate::currentDate().addDays(-2));
    emit to->editingFinished();
    QCOMPARE(from->date(), QDate::currentDate().addDays(-2));

    child<QPushButton>(m_page.get(), "btResetDateFilter")->click();
    QVERIFY(settled());
    QCOMPARE(view->model()->rowCount(), 3);
}

void TstWdgLogPages::exportChoosesModel()
{
    auto *filtered = child<QCheckBox>(m_page.get(), "chbExportFiltered");
    QVERIFY(!filtered->isChecked());
    child<QSpinBox>(m_page.get(), "numAddressFilter")->setValue(15);
    child<QPushButton>(m_page.get(), "btApplyAddressFilter")->click();
    QVERIFY(settled());
    // With the box unticked the export takes the whole log, three rows, although the table shows
    // just the one of unit 15.
    QCOMPARE(m_page->exportRows().count(), 3);
    filtered->setChecked(true);
    // Frozen: a record logged after the rows were taken is not among them.
    LogSnapshotModel::Rows rows = m_page->exportRows();
    m_core->manager->onStateValue(15, 0x401, 3u);
    JobControl control;
    // The filter is carried out on the taken rows here, after the new record was logged, and must
    // still find one row, while the live table already shows two.
    QVERIFY(rows.pick(control));
    QCOMPARE(rows.count(), 1);
    QCOMPARE(m_page->filterModel()->rowCount(), 2);
    LogSnapshotModel frozen(rows);
    QCOMPARE(frozen.rowCount(), 1);
    QCOMPARE(frozen.index(0, 1).data().toString(), QStringLiteral("15"));
    QCOMPARE(frozen.index(0, 2).data().toString(), QStringLiteral("CS_Online"));
    // The choice survives a restart.
    m_page.reset();
    m_page = std::make_unique<WdgEventLog>(m_hub.get(), m_core->slotManager.get(), m_devices.get(), m_time.get(),
                                           m_core->manager.get(), m_core->settings.get());
    QVERIFY(child<QCheckBox>(m_page.get(), "chbExportFiltered")->isChecked());
}

// The units' register map has no register for clearing their logs: the button, which could only fail, is not
// offered at any level.
void TstWdgLogPages::clearLogButton()
{
    QVERIFY(!WdgLogBase::ClearLogHasRegister());
    auto *clear = child<QPushButton>(m_page.get(), "btClearLog");
    QVERIFY(clear->isHidden());
    // This password is static and outlives the fixture, so it is cleared again at the end of the
    // test.
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_core->manager->changeAccessLevel(AccessLevel::Servicer, QStringLiteral("servicer1234ab"));
    QVariantMap attributes;
    // Connecting is another moment at which the page could show the button again, so it is checked
    // apart from the change of level.
    m_page->onConnect(&attributes);
    QVERIFY(clear->isHidden());
    m_core->manager->changeAccessLevel(AccessLevel::User, QString());
    AccessUtils::ServicerPassword.clear();
}

// A large log: filtering and exporting run in workers behind a progress bar with a Cancel button.
void TstWdgLogPages::longWorkShowsProgressAndCancels()
{
    constexpr int Count = 1000000;
    EventLogModel *log = m_core->manager->eventLogModel();
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    QVector<EventLogRecord> records;
    records.reserve(Count);
    // One serialized record serves as the template: the loop overwrites its first four bytes with
    // the time, little-endian, and the fifth with the address, which spares building a million
    // records field by field.
    QByteArray bytes = EventLogRecord(start, 1, 4, 1).toByteArray();
    for (int i = 0; i < Count; ++i) {
        qToLittleEndian(quint32(start.toSecsSinceEpoch() + i), bytes.data());
        // Addresses run from 1 to 20 in turn, so each has 1000000 / 20 = 50000 records; unit 5
        // gets those with i = 4, 24, 44 and so on.
        bytes[4] = char(1 + i % 20);
        records.append(EventLogRecord::FromBytes(bytes.constData()));
    }
    log->appendBatch(records);
    auto *bar = child<QProgressBar>(m_page.get(), "pbWork");
    auto *cancel = child<QPushButton>(m_page.get(), "btCancelWork");
    auto *exportButton = child<QPushButton>(m_page.get(), "btExport");
    auto *apply = child<QPushButton>(m_page.get(), "btApplyAddressFilter");
    auto *view = child<QTableView>(m_page.get(), "tvLog");
    QVERIFY(bar->isHidden());
    QVERIFY(cancel->isHidden());
    // The table holds the newest rows only, and says so.
    QSignalSpy limitNotices(m_page.get(), &WdgLogBase::noticeReported);
    // Set on the model directly rather than by the buttons; the rows are there on return, so no
    // wait is needed. The total in the notice is the million plus the three from init().
    m_page->filterModel()->setFilter(LogFilter());
    QCOMPARE(view->model()->rowCount(), LogFilterProxyModel::DefaultRowLimit);
    QCOMPARE(limitNotices.count(), 1);
    QVERIFY2(limitNotices.first().at(0).toString().startsWith(
                 QStringLiteral("The table shows the newest %1 of %2 rows")
                     .arg(QLocale().toString(LogFilterProxyModel::DefaultRowLimit), QLocale().toString(Count + 3))),
             qPrintable(limitNotices.first().at(0).toString()));

    // Cancelled: the earlier rows and labels stay.
    child<QSpinBox>(m_page.get(), "numAddressFilter")->setValue(5);
    apply->click();
    // Checked straight after the click, before control returns to the event loop, so the work is
    // still under way.
    QVERIFY(m_page->isWorking());
    QVERIFY(!bar->isHidden());
    QVERIFY(!cancel->isHidden());
    QVERIFY(!exportButton->isEnabled());
    QVERIFY(!apply->isEnabled());
    cancel->click();
    // Cancelling a filter takes effect within the click, without settled(); the cancelled export
    // further down is waited for.
    QVERIFY(!m_page->isWorking());
    QVERIFY(bar->isHidden());
    QVERIFY(exportButton->isEnabled());
    // The table holds the newest rows only.
    QCOMPARE(view->model()->rowCount(), LogFilterProxyModel::DefaultRowLimit);
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentFilters")->text(), QStringLiteral("show All addresses; All dates"));

    // Carried out, with an event logged meanwhile.
    apply->click();
    m_core->manager->onStateValue(5, 0x401, 6u);
    QVERIFY(settled());
    // 50000 of the batch, two from init() and the one logged while the filter ran: 50003. The
    // comparison also needs DefaultRowLimit to be no smaller than that, or the table would be cut
    // short.
    QCOMPARE(view->model()->rowCount(), Count / 20 + 3);
    QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("CS_AccTest"));
    QCOMPARE(child<QLabel>(m_page.get(), "fdCurrentFilters")->text(), QStringLiteral("show address = 5; All dates"));

    // An export cancelled leaves no file and says so.
    QTemporaryDir dir;
    // A new spy, so the notice about the row limit counted above does not mix with those of the
    // export.
    QSignalSpy notices(m_page.get(), &WdgLogBase::noticeReported);
    QSignalSpy failures(m_page.get(), &WdgLogBase::failureReported);
    const QString file = m_page->exportToFile(dir.filePath(QStringLiteral("all.csv")));
    QVERIFY(!cancel->isHidden());
    // format() gives the text with its placeholder; the bar puts the percentage in for %p when it
    // draws.
    QCOMPARE(bar->format(), QStringLiteral("Exporting... %p%"));
    // A second one waits for the first.
    m_page->exportToFile(dir.filePath(QStringLiteral("other.csv")));
    // The second export is refused with a failure, not queued; the first goes on and is the one
    // cancelled next.
    QCOMPARE(failures.count(), 1);
    cancel->click();
    QVERIFY(settled());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Export to %1 cancelled: no file was written").arg(file));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// The table and the exports name the units the list names; the records keep the address alone.
void TstWdgLogPages::unitNamesBesideAddresses()
{
    auto *view = child<QTableView>(m_page.get(), "tvLog");
    m_devices->addDevice(5, QStringLiteral("Main, hall"));
    QCOMPARE(addresses(view), QStringList({"5 (Main, hall)", "15", "5 (Main, hall)"}));
    QSignalSpy repainted(view->model(), &QAbstractItemModel::dataChanged);
    // In this model the fields are rows and the devices columns, so this renames the device in
    // column 0, unit 5. The log table must then announce changed data, or the view would keep the
    // old name.
    m_devices->setData(m_devices->index(int(DeviceField::Name), 0), QStringLiteral("Reserve"));
    QVERIFY(repainted.count() >= 1);
    QCOMPARE(addresses(view), QStringList({"5 (Reserve)", "15", "5 (Reserve)"}));
    // The filter still works on the address.
    child<QSpinBox>(m_page.get(), "numAddressFilter")->setValue(15);
    child<QPushButton>(m_page.get(), "btApplyAddressFilter")->click();
    QVERIFY(settled());
    QCOMPARE(addresses(view), QStringList({"15"}));
    child<QPushButton>(m_page.get(), "btResetAddressFilter")->click();
    QVERIFY(settled());

    QTemporaryDir dir;
    const QString csv = m_page->exportToFile(dir.filePath(QStringLiteral("events.csv")));
    QVERIFY(settled());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The text after the last line end is empty and is dropped, which leaves the header and three
    // records, newest first.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("DateTime,Device,Event,Status,Unit"));
    // The address column stays a number a spreadsheet can sort and filter on.
    QVERIFY2(lines.at(1).contains(QStringLiteral(",5,CS_Bypass,")) && lines.at(1).endsWith(QStringLiteral(",Reserve")),
             qPrintable(lines.at(1)));
    // Unit 15 is not in the device list, so its Unit column is empty and the line ends with the
    // comma.
    QVERIFY2(lines.at(2).contains(QStringLiteral(",15,")) && lines.at(2).endsWith(QStringLiteral(",")),
             qPrintable(lines.at(2)));

    const QString xml = m_page->exportToFile(dir.filePath(QStringLiteral("events.xml")));
    QVERIFY(settled());
    QFile sheet(xml);
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QByteArray text = sheet.readAll();
    QVERIFY(text.contains("<Data ss:Type=\"String\">Unit</Data>"));
    // Twice, for the two records of unit 5.
    QCOMPARE(text.count("<Data ss:Type=\"String\">Reserve</Data>"), 2);
    QVERIFY(text.contains("ss:Span=\"5\""));
}

void TstWdgLogPages::exportReportsHowItWent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("writable") << "events.xml" << "events.xml" << true;
    // The name that was really used is expected back: .xml is added when there is no suffix, while
    // a foreign suffix stays as it is.
    QTest::newRow("no suffix") << "events" << "events.xml" << true;
    QTest::newRow("other suffix kept") << "events.txt" << "events.txt" << true;
    QTest::newRow("missing folder") << "missing/events" << "missing/events.xml" << false;
}

void TstWdgLogPages::exportReportsHowItWent()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, succeeds);
    QTemporaryDir dir;
    QSignalSpy failures(m_page.get(), &WdgLogBase::failureReported);
    QSignalSpy notices(m_page.get(), &WdgLogBase::noticeReported);
    const QString file = m_page->exportToFile(dir.filePath(name));
    // The final name is returned at once, before the work has ended and even if it fails later.
    QCOMPARE(file, dir.filePath(written));
    QVERIFY(settled());
    QCOMPARE(QFile::exists(file), succeeds);
    QCOMPARE(notices.count(), succeeds ? 1 : 0);
    QCOMPARE(failures.count(), succeeds ? 0 : 1);
    if (succeeds) {
        // matchingCount() and not rowCount(), since the table may hold fewer rows than match the
        // filter.
        QCOMPARE(notices.first().at(0).toString(),
                 QStringLiteral("Exported %1 row(s) to %2").arg(m_page->filterModel()->matchingCount()).arg(file));
    } else {
        const QString message = failures.first().at(1).toString();
        // The fixed words "Export to " and " failed: " take 19 characters, so a length above the
        // name's plus 20 means that a reason of at least two characters follows.
        QVERIFY2(message.startsWith(QStringLiteral("Export to %1 failed: ").arg(file)) && message.size() > file.size() + 20,
                 qPrintable(message));
    }
}

void TstWdgLogPages::exportNeverReplacesADevice_data()
{
    QTest::addColumn<QString>("target");
    // It has no suffix, yet the message is expected to name it unchanged, without .xml added.
    QTest::newRow("full disk device") << "/dev/full";
    QTest::newRow("pipe") << "pipe.xml";
}

// A device or a pipe as the export's name is refused and left as it was (as root, a rename would replace it).
void TstWdgLogPages::exportNeverReplacesADevice()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    // An absolute target is used as it stands; any other is created as a pipe in the temporary
    // folder. Opening a pipe for writing normally blocks until somebody reads it, so the refusal
    // has to come before that.
    if (!target.startsWith(QLatin1Char('/'))) {
        target = dir.filePath(target);
        QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    // The word struct is needed because stat is also the name of the function.
    struct stat before {};
    QCOMPARE(stat(QFile::encodeName(target).constData(), &before), 0);
    QSignalSpy failures(m_page.get(), &WdgLogBase::failureReported);
    m_page->exportToFile(target);
    QVERIFY(settled());
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().at(1).toString(),
             QStringLiteral("Export to %1 failed: %1 is not a regular file").arg(target));
    struct stat after {};
    QCOMPARE(stat(QFile::encodeName(target).constData(), &after), 0);
    // The mode includes the file type, and the inode number would change if another file had taken
    // over the name.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TstWdgLogPages::loggingPeriod_data()
{
    QTest::addColumn<qlonglong>("stored");
    QTest::addColumn<QString>("shown");
    // The cast matters: a value in a test row must have exactly the type of its column, and a
    // plain 60000 would be an int.
    QTest::newRow("one minute") << qlonglong(60000) << "1 minute";
    QTest::newRow("no such item") << qlonglong(45000) << "";
}

void TstWdgLogPages::loggingPeriod()
{
    QFETCH(qlonglong, stored);
    QFETCH(QString, shown);
    // Stored before the page is built, since the page picks its entry in the list from the stored
    // value on construction.
    m_core->manager->setLoggingPeriod(stored);
    WdgParameterLog page(m_hub.get(), m_core->slotManager.get(), m_devices.get(), m_time.get(), m_core->manager.get(),
                         m_core->settings.get());
    auto *periods = child<QComboBox>(&page, "cbLoggingPeriod");
    QCOMPARE(periods->count(), 8);
    QCOMPARE(periods->currentText(), shown);
    // Showing the page must not alter the setting: 45000 matches no entry, so the box is empty and
    // 45000 stays stored.
    QCOMPARE(m_core->manager->loggingPeriod(), stored);
    // Choosing an entry does write it back, in milliseconds: "5 seconds" becomes 5000.
    periods->setCurrentIndex(0);
    QCOMPARE(periods->currentText(), QStringLiteral("5 seconds"));
    QCOMPARE(m_core->manager->loggingPeriod(), 5000);
    auto *view = child<QTableView>(&page, "tvLog");
    // The column header has the short name; the full one with its unit is in the tool tip.
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("InVoltA"));
    QCOMPARE(view->model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("InVoltageA, V"));
}

QTEST_MAIN(TstWdgLogPages)
#include "tst_WdgLogPages.moc"
