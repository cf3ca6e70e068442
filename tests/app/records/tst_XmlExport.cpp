#include "records/AddressFilterProxyModel.h"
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

struct Cell
{
    QString style;
    QString type;
    QString text;
};

struct Sheet
{
    QString name;
    QStringList rowIndices;
    QList<QList<Cell>> rows;
    QStringList styleIds;
    QStringList elements; // every start element, in document order
};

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
        if (name == QLatin1String("Worksheet"))
            sheet.name = attributes.value(QStringLiteral("ss:Name")).toString();
        else if (name == QLatin1String("Style"))
            sheet.styleIds << attributes.value(QStringLiteral("ss:ID")).toString();
        else if (name == QLatin1String("Row")) {
            sheet.rowIndices << attributes.value(QStringLiteral("ss:Index")).toString();
            sheet.rows.append(QList<Cell>());
        } else if (name == QLatin1String("Cell"))
            sheet.rows.last().append(Cell{attributes.value(QStringLiteral("ss:StyleID")).toString(), {}, {}});
        else if (name == QLatin1String("Data")) {
            sheet.rows.last().last().type = attributes.value(QStringLiteral("ss:Type")).toString();
            sheet.rows.last().last().text = reader.readElementText();
        }
    }
    return reader.hasError() ? Sheet() : sheet;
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

private:
    void fillEvents();
    void fillParameters();

    QTemporaryDir m_dir;
    std::unique_ptr<EventLogModel> m_events;
    std::unique_ptr<ParameterLogModel> m_parameters;
};

void TstXmlExport::init()
{
    m_events = std::make_unique<EventLogModel>(m_dir.filePath(QStringLiteral("none.bin")));
    m_parameters = std::make_unique<ParameterLogModel>(m_dir.filePath(QStringLiteral("none.bin")));
}

void TstXmlExport::fillEvents()
{
    m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 1), QTime(14, 5, 9)), 1, 4, 1), true);
    m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 1), QTime(14, 6, 0)), 12, 70, 0), true);
}

void TstXmlExport::fillParameters()
{
    for (int address : {1, 2}) {
        ParameterLogRecord record;
        record.start(QDateTime(QDate(2021, 12, 31), QTime(23, 59, address)), quint8(address));
        for (unsigned long key = 0x201; key <= 0x20E; ++key)
            record.setValue(key, key == 0x207 ? QVariant(49.96) : QVariant(230.0 + address));
        m_parameters->append(record);
    }
}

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
    QCOMPARE(sheet.elements.count(QStringLiteral("NumberFormat")), 3);
    const int table = sheet.elements.indexOf(QStringLiteral("Table"));
    QCOMPARE(sheet.elements.mid(table - 1, 4), QStringList({"Worksheet", "Table", "Column", "Row"}));
}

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
    QCOMPARE(newest.at(3).text, QStringLiteral("Recover"));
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
    QCOMPARE(newest.at(2).text, QStringLiteral("232.0"));
    QCOMPARE(newest.at(2).style, QStringLiteral("stFloat"));
    QCOMPARE(newest.at(8).style, QStringLiteral("stInt"));
    QCOMPARE(newest.at(8).text, QStringLiteral("232"));
    QCOMPARE(newest.at(11).text, QStringLiteral("50.0"));
    QCOMPARE(newest.at(12).style, QStringLiteral("stFloat"));
    QCOMPARE(newest.at(12).text, QStringLiteral("464.0"));
    QCOMPARE(newest.at(13).style, QStringLiteral("stInt"));
    for (const Cell &cell : newest.mid(1))
        QCOMPARE(cell.type, QStringLiteral("Number"));
}

void TstXmlExport::filteredExport()
{
    fillEvents();
    AddressFilterProxyModel filter;
    filter.setSourceModel(m_events.get());
    filter.setAddress(1);
    const QString path = m_dir.filePath(QStringLiteral("filtered.xml"));
    QVERIFY(XmlExportManager::exportEventLog(path, &filter));
    const Sheet sheet = parse(path);
    QCOMPARE(sheet.rows.size(), 2);
    QCOMPARE(sheet.rows.at(1).at(1).text, QStringLiteral("1"));
}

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
    const QByteArray before = [&] {
        QFile file(existing);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    QVERIFY(XmlExportManager::exportEventLog(existing, m_events.get()));
    QFile again(existing);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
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
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("this machine does not allow mounting a file system");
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
    earlier.close();

    for (int i = 0; i < 2000; ++i)
        m_events->append(EventLogRecord(QDateTime(QDate(2020, 3, 2), QTime(0, 0).addSecs(i)), 1, 4, i % 2), true);
    QString error;
    QVERIFY(!XmlExportManager::exportEventLog(path, m_events.get(), &error));
    QVERIFY2(error.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(error));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), before);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("events.xml")});
}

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
        QStringList cells = lines.at(row).trimmed().split(QLatin1Char(','));
        QCOMPARE(cells.size(), 15);
        // Calc shows the date in the sheet's format; its importer keeps only the date of a date-time cell.
        QVERIFY2(cells.at(0).startsWith(QStringLiteral("2021/12/31")), qPrintable(cells.at(0)));
        for (int column = 1; column < 15; ++column)
            QCOMPARE(cells.at(column), m_parameters->index(row - 1, column).data().toString());
    }
}

QTEST_GUILESS_MAIN(TstXmlExport)
#include "tst_XmlExport.moc"
