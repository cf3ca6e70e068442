/*
 * Exports log rows as Excel 2003 XML and as CSV, then reads the files back and compares structure,
 * cells and row counts. Rows come from real models that the fill methods populate, or from
 * GeneratedEvents where many rows or a chosen event text are needed. For reading back, parse keeps
 * a small workbook whole, while worksheets only counts as it streams a large one. Failed and
 * cancelled exports must leave an earlier file untouched. Tests that depend on root rights,
 * LibreOffice or Gnumeric skip themselves without them. The folder m_dir is shared by the tests,
 * the models are not.
 */
#include "records/LogFilterProxyModel.h"
#include "records/CsvExport.h"
#include "records/EventLogModel.h"
#include "records/ParameterLogModel.h"
#include "records/XmlExportManager.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QDir>
#include <QtTest>

#include <unistd.h>

namespace {

// One cell as the workbook states it: the ss:StyleID and ss:Type attributes and the text of its
// Data element, nothing converted. A missing attribute shows as an empty string.
struct Cell
{
    QString style;
    QString type;
    QString text;
};

// A whole workbook in memory. Rows of several worksheets would run together in the one list and
// name would keep the last worksheet's, so this suits documents with a single worksheet.
// rowIndices and rows run in parallel.
struct Sheet
{
    QString name;
    QStringList rowIndices;
    QList<QList<Cell>> rows;
    QStringList styleIds;
    QStringList elements; // every start element, in document order
};

// Collects the start elements in one forward pass. A file that cannot be opened or is not
// well-formed gives an empty Sheet, so it is the caller's next comparison that fails.
Sheet parse(const QString &path)
{
    Sheet sheet;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sheet;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        sheet.elements << name;
        const QXmlStreamAttributes attributes = reader.attributes();
        // Attributes are looked up by their qualified name, so the ss: prefix has to stand in the
        // file exactly like this.
        if (name == QLatin1String("Worksheet"))
            sheet.name = attributes.value(QStringLiteral("ss:Name")).toString();
        else if (name == QLatin1String("Style"))
            sheet.styleIds << attributes.value(QStringLiteral("ss:ID")).toString();
        else if (name == QLatin1String("Row")) {
            sheet.rowIndices << attributes.value(QStringLiteral("ss:Index")).toString();
            // Opens the list that the Cell and Data branches fill through last(). They rely on the
            // nesting Row, Cell, Data.
            sheet.rows.append(QList<Cell>());
        } else if (name == QLatin1String("Cell"))
            sheet.rows.last().append(Cell{attributes.value(QStringLiteral("ss:StyleID")).toString(), {}, {}});
        else if (name == QLatin1String("Data")) {
            sheet.rows.last().last().type = attributes.value(QStringLiteral("ss:Type")).toString();
            // Moves the reader to the end of Data as well, so the loop goes on with what follows
            // it.
            sheet.rows.last().last().text = reader.readElementText();
        }
    }
    // An error can come after good rows, as in a truncated file; what was read until then is
    // dropped, so that half a document does not pass.
    return reader.hasError() ? Sheet() : sheet;
}

// Event rows made up on demand, so that a million of them cost no memory: the same record each time, with the
// given event text.
class GeneratedEvents : public QAbstractTableModel
{
public:
    GeneratedEvents(int rows, const QString &event = QStringLiteral("UA_BypassThyristorShorted"))
        : m_rows(rows)
        , m_event(event)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display text is all this model offers, so an exporter has to build its typed cells from
        // the shown strings: the date below must come out as 2020-03-01T14:05:09.000.
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0: return QStringLiteral("01.03.2020 14:05:09");
        // Addresses cycle through 1 to 247: row 246 gives 247 and row 247 starts again at 1.
        case 1: return QString::number(index.row() % 247 + 1);
        case 2: return m_event;
        default: return QStringLiteral("Occur");
        }
    }

private:
    int m_rows;
    QString m_event;
};

// Summary of a workbook: the same position in the four lists is the same worksheet. valid stays
// false unless the reader got to the end without an error, so check it before trusting the lists.
struct Worksheets
{
    QStringList names;
    QList<int> rows;          // rows of each worksheet, header included
    QList<bool> headerFirst;  // its first row is the header, numbered 1
    QList<bool> numbered;     // its rows are numbered 1, 2, 3 ... without a gap
    bool valid = false;
};

// Walks a workbook of any size without keeping it.
Worksheets worksheets(const QString &path)
{
    Worksheets found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader reader(&file);
    bool firstCell = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A view into the reader's own data, good only until the next read. It is therefore
        // compared before readElementText moves on.
        const auto name = reader.name();
        if (name == QLatin1String("Worksheet")) {
            found.names << reader.attributes().value(QStringLiteral("ss:Name")).toString();
            // The four lists grow together here, and the branches below update their last entries.
            // numbered starts true and can only fall to false.
            found.rows << 0;
            found.headerFirst << false;
            found.numbered << true;
        } else if (name == QLatin1String("Row")) {
            // A missing ss:Index reads as 0 and breaks the numbering, as does a gap: after two
            // rows only index 3 is accepted. The comparison has to come before the count goes up.
            const int index = reader.attributes().value(QStringLiteral("ss:Index")).toInt();
            found.numbered.last() = found.numbered.last() && index == found.rows.last() + 1;
            ++found.rows.last();
            // Set for the first row of a worksheet and cleared by its first Data, so one text per
            // worksheet is read and a million rows cost only the walk.
            firstCell = found.rows.last() == 1;
        } else if (name == QLatin1String("Data") && firstCell) {
            found.headerFirst.last() = reader.readElementText() == QLatin1String("DateTime");
            firstCell = false;
        }
    }
    found.valid = !reader.hasError();
    return found;
}

} // namespace

class TstXmlExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyEventLog();
    void documentStructure();
    void eventRowsAsDisplayed();
    void parameterRowsAsDisplayed();
    void filteredExport();
    void unwritableFileWritesNothing();
    void fullDiskKeepsTheEarlierExport();
    void opensInLibreOffice();
    void worksheetsHoldAMillionRowsEach_data();
    void worksheetsHoldAMillionRowsEach();
    void csvFields_data();
    void csvFields();
    void csvExport();
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void gnumericOpensTwoWorksheets();

private:
    void fillEvents();
    void fillParameters();

    // Made once with the test object and declared before the models, so the folder is removed only
    // after they are destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<EventLogModel> m_events;
    std::unique_ptr<ParameterLogModel> m_parameters;
};

// Qt Test calls this before each test function and each of its data rows, so rows appended by one
// test do not show up in the next. No test writes none.bin; the models hold just what the fill
// methods or a test append.
void TstXmlExport::init()
{
    m_events = std::make_unique<EventLogModel>(m_dir.filePath(QStringLiteral("none.bin")));
    m_parameters = std::make_unique<ParameterLogModel>(m_dir.filePath(QStringLiteral("none.bin")));
}

// Two events, oldest first: address 1 with code 4 (CS_Online) and status 1, then address 12 with
// code 70 (UA_BatteryLowPrewarning) and status 0. The models show the newest first, so the second
// one is the first row after the header.
void TstXmlExport::fillEvents()
{
    m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 1), QTime(14, 5, 9)), 1, 4, 1), true);
    m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 1), QTime(14, 6, 0)), 12, 70, 0), true);
}

// One record for address 1 and one for address 2. The address is also the second of the time
// stamp, which makes address 2 the newer record and the first row in an export.
void TstXmlExport::fillParameters()
{
    for (int address : {1, 2}) {
        ParameterLogRecord record;
        record.start(QDateTime(QDate(2021, 12, 31), QTime(23, 59, address)), quint8(address));
        // All 14 keys are set, which with time and address fills the 15 columns. Key order is not
        // column order: 0x207 is checked in column 11. Its 49.96 is there to show rounding, and
        // the other keys get 231 or 232 depending on the address.
        for (unsigned long key = 0x201; key <= 0x20E; ++key)
            record.setValue(key, key == 0x207 ? QVariant(49.96) : QVariant(230.0 + address));
        m_parameters->append(record);
    }
}

// No rows still make a valid workbook: one worksheet with the header as row 1. The export has its
// own header texts, so column 1 reads Device here and DeviceAddress in LogUtils.
void TstXmlExport::emptyEventLog()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.xml"));
    QVERIFY(XmlExportManager::exportEventLog(path, m_events.get()));
    const Sheet sheet = parse(path);
    QCOMPARE(sheet.name, QStringLiteral("Event Log"));
    QCOMPARE(sheet.rowIndices, QStringList({"1"}));
    QCOMPARE(sheet.rows.first().size(), 4);
    QCOMPARE(sheet.rows.first().at(1).text, QStringLiteral("Device"));
    QCOMPARE(sheet.rows.first().at(3).type, QStringLiteral("String"));
}

// The raw text is searched for what parse does not keep: processing instructions, namespace
// declarations and exact attributes. The parsed form then checks the order of the elements.
void TstXmlExport::documentStructure()
{
    const QString path = m_dir.filePath(QStringLiteral("events.xml"));
    fillEvents();
    QVERIFY(XmlExportManager::exportEventLog(path, m_events.get()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    QVERIFY(text.contains(QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>")));
    QVERIFY(text.contains(QStringLiteral(
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:html=\"http://www.w3.org/TR/REC-html40\">")));
    QVERIFY(text.contains(QStringLiteral("<OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\"/>")));
    QVERIFY(text.contains(QStringLiteral("<Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Bottom\"/>")));
    QVERIFY(text.contains(QStringLiteral("<NumberFormat ss:Format=\"yyyy/mm/dd\\ hh:mm:ss\"/>")));
    QVERIFY(text.contains(QStringLiteral("<Column ss:Width=\"127.5\" ss:Span=\"4\"/>")));
    QVERIFY(text.contains(QStringLiteral("<Cell ss:StyleID=\"stInt\">")));

    const Sheet sheet = parse(path);
    QCOMPARE(sheet.styleIds, QStringList({"stString", "stInt", "stFloat", "stDateTime"}));
    QCOMPARE(sheet.elements.mid(0, 10), QStringList({"Workbook", "OfficeDocumentSettings", "Styles", "Style", "Alignment",
                                                     "Font", "Style", "Alignment", "Font", "NumberFormat"}));
    // Four styles but three number formats: the first one, stString, has none, as the element
    // order above shows.
    QCOMPARE(sheet.elements.count(QStringLiteral("NumberFormat")), 3);
    const int table = sheet.elements.indexOf(QStringLiteral("Table"));
    QCOMPARE(sheet.elements.mid(table - 1, 4), QStringList({"Worksheet", "Table", "Column", "Row"}));
}

// Row 0 of the sheet is the header and row 1 the newest event. Status 0 is exported as Cleared,
// while LogUtils::statusName calls it Recover, so the two texts must not be taken for one.
void TstXmlExport::eventRowsAsDisplayed()
{
    const QString path = m_dir.filePath(QStringLiteral("events.xml"));
    fillEvents();
    QVERIFY(XmlExportManager::exportEventLog(path, m_events.get()));
    const Sheet sheet = parse(path);
    QCOMPARE(sheet.rowIndices, QStringList({"1", "2", "3"}));
    const QList<Cell> newest = sheet.rows.at(1);
    QCOMPARE(newest.at(0).style, QStringLiteral("stDateTime"));
    QCOMPARE(newest.at(0).type, QStringLiteral("DateTime"));
    QCOMPARE(newest.at(0).text, QStringLiteral("2020-03-01T14:06:00.000"));
    QCOMPARE(newest.at(1).style, QStringLiteral("stInt"));
    QCOMPARE(newest.at(1).type, QStringLiteral("Number"));
    QCOMPARE(newest.at(1).text, QStringLiteral("12"));
    QCOMPARE(newest.at(2).text, QStringLiteral("UA_BatteryLowPrewarning"));
    QCOMPARE(newest.at(3).text, QStringLiteral("Cleared"));
    QCOMPARE(sheet.rows.at(2).at(0).text, QStringLiteral("2020-03-01T14:05:09.000"));
    QCOMPARE(sheet.rows.at(2).at(2).text, QStringLiteral("CS_Online"));
}

void TstXmlExport::parameterRowsAsDisplayed()
{
    const QString path = m_dir.filePath(QStringLiteral("parameters.xml"));
    fillParameters();
    QVERIFY(XmlExportManager::exportParameterLog(path, m_parameters.get()));
    const Sheet sheet = parse(path);
    QCOMPARE(sheet.name, QStringLiteral("Parameter Log"));
    QCOMPARE(sheet.rows.first().size(), 15);
    QCOMPARE(sheet.rows.first().at(2).text, QStringLiteral("InVoltageA, V"));
    QCOMPARE(sheet.rows.first().at(14).text, QStringLiteral("BackupTime, minutes"));
    const QList<Cell> newest = sheet.rows.at(1);
    QCOMPARE(newest.at(0).text, QStringLiteral("2021-12-31T23:59:02.000"));
    QCOMPARE(newest.at(1).text, QStringLiteral("2"));
    // 230.0 + 2 for address 2, with one decimal. Column 8 holds the same 232 but is an integer
    // column and shows none.
    QCOMPARE(newest.at(2).text, QStringLiteral("232.0"));
    QCOMPARE(newest.at(2).style, QStringLiteral("stFloat"));
    QCOMPARE(newest.at(8).style, QStringLiteral("stInt"));
    QCOMPARE(newest.at(8).text, QStringLiteral("232"));
    // 49.96 rounded to one decimal: the cell carries the displayed text and not the stored
    // precision.
    QCOMPARE(newest.at(11).text, QStringLiteral("50.0"));
    QCOMPARE(newest.at(12).style, QStringLiteral("stFloat"));
    // Column 12 shows twice the value that was set, 2 * 232.
    QCOMPARE(newest.at(12).text, QStringLiteral("464.0"));
    QCOMPARE(newest.at(13).style, QStringLiteral("stInt"));
    for (const Cell &cell : newest.mid(1))
        QCOMPARE(cell.type, QStringLiteral("Number"));
}

void TstXmlExport::filteredExport()
{
    fillEvents();
    LogFilterProxyModel filter;
    filter.setSourceModel(m_events.get());
    LogFilter byAddress;
    byAddress.setAddress(1);
    QSignalSpy filtered(&filter, &LogFilterProxyModel::filteringFinished);
    filter.setFilter(byAddress);
    // The filter's rows are ready only once this signal has come, so the export has to wait for
    // it. Of the two events just the one for address 1 is left, which makes two sheet rows with
    // the header.
    QVERIFY(filtered.wait());
    const QString path = m_dir.filePath(QStringLiteral("filtered.xml"));
    QVERIFY(XmlExportManager::exportEventLog(path, &filter));
    const Sheet sheet = parse(path);
    QCOMPARE(sheet.rows.size(), 2);
    QCOMPARE(sheet.rows.at(1).at(1).text, QStringLiteral("1"));
}

// The exporter does not create a missing folder: it returns false, fills in the error and leaves
// nothing at the path.
void TstXmlExport::unwritableFileWritesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("missing-folder/log.xml"));
    QString error;
    QVERIFY(!XmlExportManager::exportEventLog(path, m_events.get(), &error));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!error.isEmpty());

    // Writing over an earlier export leaves one whole file and no temporary one beside it.
    const QString existing = m_dir.filePath(QStringLiteral("kept.xml"));
    QVERIFY(XmlExportManager::exportEventLog(existing, m_events.get()));
    // An unreadable file gives an empty array here, which the check below turns into a failure.
    // QVERIFY itself cannot be used in a lambda that returns a value.
    const QByteArray before = [&] {
        QFile file(existing);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    QVERIFY(XmlExportManager::exportEventLog(existing, m_events.get()));
    QFile again(existing);
    QVERIFY(again.open(QIODevice::ReadOnly));
    // Equal bytes also mean that the output depends on the rows alone; a time of export written
    // into the workbook would break this.
    QCOMPARE(again.readAll(), before);
    // Hidden files are listed and the filter matches part of a name, so a leftover such as
    // kept.xml with a suffix would be counted as a second file.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("kept.xml")).size(), 1);
}

// A disk that fills up during an export: the failure is told and the earlier export stays as it was.
void TstXmlExport::fullDiskKeepsTheEarlierExport()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a small file system");
    const QString disk = m_dir.filePath(QStringLiteral("small-disk"));
    QVERIFY(QDir().mkpath(disk));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), disk});
    // Covers a mount program that cannot be started as well as one that refuses.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("this machine does not allow mounting a file system");
    // Unmounts on every way out, including a failed QVERIFY, which returns from the test. It is
    // declared before the QFile below, so that file is closed first and does not keep the disk
    // busy.
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{disk};

    const QString path = disk + QStringLiteral("/events.xml");
    fillEvents();
    QVERIFY(XmlExportManager::exportEventLog(path, m_events.get()));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    // Closed so that it can be opened by name again after the failed export; that second open sees
    // whatever file is at the path by then.
    earlier.close();

    // Enough to overflow the disk: 64 KiB shared by 2000 rows leaves about 32 bytes a row, less
    // than the markup of four cells takes.
    for (int i = 0; i < 2000; ++i)
        m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 2), QTime(0, 0).addSecs(i)), 1, 4, i % 2), true);
    QString error;
    QVERIFY(!XmlExportManager::exportEventLog(path, m_events.get(), &error));
    // The system's own reason has to reach the caller, not just a general failure; the case of the
    // letters is left open.
    QVERIFY2(error.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(error));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), before);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("events.xml")});
}

// Round trip through a real spreadsheet program: the workbook is converted to CSV and the cells
// are compared with the texts the model displays.
void TstXmlExport::opensInLibreOffice()
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; the spreadsheet round trip is not checked");
    fillParameters();
    const QString path = m_dir.filePath(QStringLiteral("parameters.xml"));
    QVERIFY(XmlExportManager::exportParameterLog(path, m_parameters.get()));

    QProcess convert;
    convert.setWorkingDirectory(m_dir.path());
    // A profile inside the temporary folder keeps the conversion apart from the user's settings
    // and from a LibreOffice that is already running.
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--infilter=MS Excel 2003 XML"),
                           // Comma separated, UTF-8, cells as shown.
                           QStringLiteral("--convert-to"),
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"), QStringLiteral("--outdir"),
                           m_dir.path(), path});
    QVERIFY(convert.waitForFinished(120000));
    QFile csv(m_dir.filePath(QStringLiteral("parameters.csv")));
    QVERIFY2(csv.open(QIODevice::ReadOnly), convert.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("DateTime,DeviceAddress,\"InVoltageA, V\"")), qPrintable(lines.at(0)));
    for (int row = 1; row <= 2; ++row) {
        // Splitting at commas works for the data rows, whose values hold none; the header has
        // quoted commas and is checked by its start only.
        QStringList cells = lines.at(row).trimmed().split(QLatin1Char(','));
        QCOMPARE(cells.size(), 15);
        // Calc shows the date in the sheet's format; its importer keeps only the date of a date-time cell.
        QVERIFY2(cells.at(0).startsWith(QStringLiteral("2021/12/31")), qPrintable(cells.at(0)));
        for (int column = 1; column < 15; ++column)
            QCOMPARE(cells.at(column), m_parameters->index(row - 1, column).data().toString());
    }
}

void TstXmlExport::worksheetsHoldAMillionRowsEach_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("sheetRows");
    // The limit counts rows without the header. 1048575 rows and a header fill a worksheet of
    // 1048576; one row more starts a second worksheet with its own header and that row, so 2.
    const int full = XmlExportManager::MaxSheetRows;
    QTest::newRow("none") << 0 << full << QList<int>{1};
    QTest::newRow("one") << 1 << full << QList<int>{2};
    QTest::newRow("a full worksheet") << 1048575 << full << QList<int>{1048576};
    QTest::newRow("one more") << 1048576 << full << QList<int>{1048576, 2};
    // The same split on a small scale: 9 rows at 4 a worksheet are 4, 4 and 1, each with a header
    // added, so 5, 5 and 2.
    QTest::newRow("worksheets of four rows") << 9 << 4 << QList<int>{5, 5, 2};
}

void TstXmlExport::worksheetsHoldAMillionRowsEach()
{
    QFETCH(int, rows);
    QFETCH(int, limit);
    QFETCH(QList<int>, sheetRows);
#if defined(__SANITIZE_ADDRESS__)
    // A million rows take minutes under the sanitizer; the small worksheets cover the same code.
    if (rows > 1000)
        QSKIP("a million rows are exported in the normal build only");
#endif
    GeneratedEvents model(rows);
    const QString path = m_dir.filePath(QStringLiteral("events.xml"));
    // The larger workbooks take hundreds of megabytes, so the file goes after each data row, also
    // when a check fails and returns early.
    const auto remove = qScopeGuard([&path] { QFile::remove(path); });
    QVERIFY(XmlExportManager::exportEventLog(path, &model, nullptr, {}, limit));
    const Worksheets found = worksheets(path);
    QVERIFY(found.valid);
    QCOMPARE(found.rows, sheetRows);
    QCOMPARE(found.names.first(), QStringLiteral("Event Log"));
    // The first worksheet keeps the plain name and numbering starts with the second: index 1 is
    // Event Log (2).
    for (int sheet = 1; sheet < found.names.size(); ++sheet)
        QCOMPARE(found.names.at(sheet), QStringLiteral("Event Log (%1)").arg(sheet + 1));
    QVERIFY(!found.headerFirst.contains(false));
    QVERIFY(!found.numbered.contains(false));
    // What a reader needs and no more: an event row costs well under 600 bytes.
    if (rows > 1000)
        QVERIFY2(QFileInfo(path).size() / rows <= 600, qPrintable(QString::number(QFileInfo(path).size() / rows)));
}

// A comma, a quote, a line feed or a carriage return puts the field in quotes, with quotes inside
// it doubled. Semicolons and outer spaces do not, and the spaces are kept.
void TstXmlExport::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "UA_Overload" << "UA_Overload";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comma") << "InVoltageA, V" << "\"InVoltageA, V\"";
    QTest::newRow("quotes") << "the \"main\" unit" << "\"the \"\"main\"\" unit\"";
    QTest::newRow("line break") << "hall\nnorth" << "\"hall\nnorth\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::newRow("semicolon and spaces") << " a; b " << " a; b ";
}

void TstXmlExport::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(CsvExport::Field(text), field);
}

void TstXmlExport::csvExport()
{
    GeneratedEvents model(2, QStringLiteral("Fan, \"left\"\nside"));
    const QString path = m_dir.filePath(QStringLiteral("events.csv"));
    QVERIFY(CsvExport::exportEventLog(path, &model));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file opens with the UTF-8 byte order mark and rows end in CR LF, while a line feed
    // inside a quoted field stays as it is. Splitting such a file at line feeds would cut these
    // rows in two.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "DateTime,Device,Event,Status\r\n"
                                        "2020-03-01T14:05:09.000,1,\"Fan, \"\"left\"\"\nside\",Occur\r\n"
                                        "2020-03-01T14:05:09.000,2,\"Fan, \"\"left\"\"\nside\",Occur\r\n"));

    // The parameter log: fifteen columns, headers with commas quoted, numbers as displayed.
    fillParameters();
    const QString parameters = m_dir.filePath(QStringLiteral("parameters.csv"));
    QVERIFY(CsvExport::exportParameterLog(parameters, m_parameters.get()));
    QFile parameterFile(parameters);
    QVERIFY(parameterFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = parameterFile.readAll();
    // The literal is split after the mark on purpose: D is a hexadecimal digit and would be read
    // as part of the \xBF escape.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "DateTime,DeviceAddress,\"InVoltageA, V\","));
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // Header, two records and the empty piece after the final CR LF, which is checked last.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("2021-12-31T23:59:0")));
    QCOMPARE(lines.at(1).split(QLatin1Char(',')).size(), 15);
    QCOMPARE(lines.at(1).split(QLatin1Char(',')).at(2), m_parameters->index(0, 2).data().toString());
    QCOMPARE(lines.at(3), QString());
}

void TstXmlExport::cancelledExportLeavesNoFile_data()
{
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("spreadsheet") << false << false;
    QTest::newRow("CSV") << true << false;
    QTest::newRow("spreadsheet over an earlier one") << false << true;
    QTest::newRow("CSV over an earlier one") << true << true;
}

void TstXmlExport::cancelledExportLeavesNoFile()
{
    QFETCH(bool, csv);
    QFETCH(bool, earlierFile);
    // A folder of its own, because the listing at the end must show nothing but what this export
    // left; m_dir may hold files of other tests.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events"));
    // The block closes the file, so its bytes are written out before the export starts.
    if (earlierFile) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export");
    }
    GeneratedEvents model(50000);
    QList<int> told;
    // Cancelled once a part is written.
    const ExportProgress progress = [&told](int written, int total) {
        told << written;
        // Returning false cancels. A wrong total would cancel at the first call, and the check
        // that the last report is at least 20000 would catch it.
        return total == 50000 && written < 20000;
    };
    QString error;
    const bool written = csv ? CsvExport::exportEventLog(path, &model, &error, progress)
                             : XmlExportManager::exportEventLog(path, &model, &error, progress);
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("cancelled"));
    // Progress is reported once before any row. The last report lies below 50000, so the export
    // stopped at the refusal and did not run on to the end.
    QCOMPARE(told.first(), 0);
    QVERIFY(told.last() >= 20000 && told.last() < 50000);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    if (earlierFile) {
        QCOMPARE(left, QStringList{QStringLiteral("events")});
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier export"));
    } else {
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
}

void TstXmlExport::gnumericOpensTwoWorksheets()
{
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        QSKIP("Gnumeric's ssconvert is not installed (scripts/install-deps installs it)");
    // Seven rows in worksheets of four: the second worksheet holds three, after its own header.
    fillEvents();
    GeneratedEvents generated(7);
    const QString xml = m_dir.filePath(QStringLiteral("two.xml"));
    // Compares the two exporters by way of Gnumeric: the workbook, split into two worksheets and
    // converted, must hold the same rows as the CSV export of the same model.
    QVERIFY(XmlExportManager::exportEventLog(xml, &generated, nullptr, {}, 4));
    const QString csv = m_dir.filePath(QStringLiteral("two.csv"));
    QVERIFY(CsvExport::exportEventLog(csv, &generated));

    QProcess convert;
    // With -S each worksheet goes to a file of its own, and %n in the name becomes its number,
    // counted from 0.
    convert.start(ssconvert, {QStringLiteral("-S"), QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), xml,
                              m_dir.filePath(QStringLiteral("sheet%n.csv"))});
    QVERIFY(convert.waitForFinished(120000));
    QCOMPARE(convert.exitCode(), 0);
    QStringList converted;
    for (const QString &name : {QStringLiteral("sheet0.csv"), QStringLiteral("sheet1.csv")}) {
        QFile file(m_dir.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name + QLatin1Char(' ') + convert.readAllStandardError()));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Checks the header of each worksheet and takes it off, so that converted holds the 4 + 3
        // data rows in one run.
        QCOMPARE(lines.takeFirst().trimmed(), QStringLiteral("DateTime,Device,Event,Status"));
        converted += lines;
    }
    QFile ours(csv);
    QVERIFY(ours.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(ours.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Takes off the header and with it the byte order mark that stands before it.
    expected.removeFirst();
    QCOMPARE(converted.size(), 7);
    QCOMPARE(converted.size(), expected.size());
    for (int row = 0; row < converted.size(); ++row) {
        // Gnumeric writes the time in the cell's format; the rest as the export has it.
        const QStringList theirs = converted.at(row).trimmed().split(QLatin1Char(','));
        const QStringList mine = expected.at(row).split(QLatin1Char(','));
        QCOMPARE(theirs.mid(1), mine.mid(1));
        QCOMPARE(theirs.first(), QStringLiteral("\"2020/03/01 14:05:09\""));
    }
}

// A core application is enough: the exports, the signal spy and the child processes need no
// display.
QTEST_GUILESS_MAIN(TstXmlExport)
#include "tst_XmlExport.moc"
