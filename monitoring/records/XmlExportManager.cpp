/*
 * Writes a log model as an Excel XML workbook, row by row, so the size of the log does not decide
 * how much text is built at once. The two export methods describe their columns in a Sheet and
 * hand it to write(), which opens the file, writes the styles and worksheets and commits at the
 * end. Elements are closed in the reverse order of opening, and openSheet() leaves two open for
 * its caller. Cancelling or a failed flush goes through the file's fail() instead of commit().
 */
#include "records/XmlExportManager.h"

#include "records/LogRoles.h"
#include "records/LogTime.h"
#include "records/LogUtils.h"
#include "records/XmlSheetWriter.h"
#include "util/Utils.h"

#include <QAbstractItemModel>
#include <QDateTime>

namespace {

// Cells refer to styles by these ids, so each id used in a column description must also be
// declared by writeStyles().
const QString StringStyle = QStringLiteral("stString");
const QString IntStyle = QStringLiteral("stInt");
const QString FloatStyle = QStringLiteral("stFloat");
const QString DateTimeStyle = QStringLiteral("stDateTime");
const QString StringType = QStringLiteral("String");
const QString NumberType = QStringLiteral("Number");
const QString DateTimeType = QStringLiteral("DateTime");

void writeStyles(XmlSheetWriter &writer)
{
    struct Style
    {
        QString id;
        QString format;
    };
    const Style styles[] = {{StringStyle, QString()},
                            {IntStyle, QStringLiteral("0")},
                            {FloatStyle, QStringLiteral("0.0")},
                            {DateTimeStyle, QStringLiteral("yyyy/mm/dd\\ hh:mm:ss")}};
    writer.writeStartElement(QStringLiteral("Styles"));
    for (const Style &style : styles) {
        writer.writeStartElement(QStringLiteral("Style"), QStringLiteral("ss:ID"), style.id);
        writer.writeEmptyElement(QStringLiteral("Alignment"), {{QStringLiteral("ss:Horizontal"), QStringLiteral("Center")},
                                                               {QStringLiteral("ss:Vertical"), QStringLiteral("Bottom")}});
        writer.writeEmptyElement(QStringLiteral("Font"), {{QStringLiteral("ss:FontName"), QStringLiteral("Arial")}});
        // The string style has no number format and leaves the element out.
        if (!style.format.isEmpty())
            writer.writeEmptyElement(QStringLiteral("NumberFormat"), {{QStringLiteral("ss:Format"), style.format}});
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

} // namespace

QStringList XmlExportManager::EventLogHeaders()
{
    // The order has to match the column descriptions in exportEventLog(), as headers and cells are
    // paired by position alone.
    return {tr("DateTime"), tr("Device"), tr("Event"), tr("Status")};
}

QStringList XmlExportManager::ParameterLogHeaders()
{
    // Fifteen headings, one for each column description built in exportParameterLog().
    QStringList headers;
    for (int column = 0; column < 15; ++column)
        headers << LogUtils::parameterColumnLongName(column);
    return headers;
}

QString XmlExportManager::UnitHeader()
{
    return tr("Unit");
}

// The model's own time is preferred; without one the displayed text is taken apart. An empty
// result means the text did not fit the format, and the cell is then left empty.
QString XmlExportManager::IsoDateTime(const QModelIndex &index)
{
    const QVariant time = index.data(LogRoles::TimeRole);
    if (time.isValid())
        return LogTime::IsoText(time.toLongLong());
    // The displayed wall-clock time, read field by field: Qt's date parsers make a local QDateTime on the way,
    // which costs a look at the system's time zone file per row (mktime), most of a million-row export's time.
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString &format = Utils::DateTimeFormat;
    // Indexed by the code of the format letter, so that repeated letters add up in one slot: for
    // yyyy the digits of 2024 give 2, 20, 202, 2024.
    int fields[128] = {};
    int at = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar letter = format.at(i);
        if (at >= text.size())
            return QString();
        // Each format letter takes exactly one digit and anything else must match the text
        // literally, so format and text advance together. The letters accepted here are ASCII,
        // which keeps the index within the array.
        if (QStringLiteral("dMyhms").contains(letter)) {
            if (!text.at(at).isDigit())
                return QString();
            fields[letter.unicode()] = fields[letter.unicode()] * 10 + text.at(at).digitValue();
        } else if (text.at(at) != letter) {
            return QString();
        }
        ++at;
    }
    const QDate date(fields['y'], fields['M'], fields['d']);
    const QTime clock(fields['h'], fields['m'], fields['s']);
    // Text left over after the format, or a date such as 31 February, is refused as well.
    if (at != text.size() || !date.isValid() || !clock.isValid())
        return QString();
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.000")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero)
        .arg(clock.hour(), 2, 10, zero)
        .arg(clock.minute(), 2, 10, zero)
        .arg(clock.second(), 2, 10, zero);
}

QString XmlExportManager::CancelledText()
{
    return tr("cancelled");
}

bool XmlExportManager::exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error,
                                      const ExportProgress &progress, int sheetRows)
{
    // At least one row per sheet is enforced because write() divides by this number.
    const Sheet sheet{tr("Event Log"),
                      QStringLiteral("127.5"),
                      EventLogHeaders(),
                      {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}, {StringStyle, StringType},
                       {StringStyle, StringType}},
                      qBound(1, sheetRows, int(MaxSheetRows))};
    return write(fileName, model, sheet, error, progress);
}

bool XmlExportManager::exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error,
                                          const ExportProgress &progress, int sheetRows)
{
    // Columns 0 and 1 are time and address, 2 to 7 the six voltages, and the list below covers 8
    // to 14. The types follow ParameterLogRecord::text(): one decimal for voltages and frequency,
    // whole numbers for the rest.
    QVector<Column> columns = {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}};
    for (int column = 2; column <= 7; ++column)
        columns.append(Column{FloatStyle, NumberType});
    for (const QString &style : {IntStyle, IntStyle, IntStyle, FloatStyle, FloatStyle, IntStyle, IntStyle})
        columns.append(Column{style, NumberType});
    return write(fileName, model,
                 {tr("Parameter Log"), QStringLiteral("90"), ParameterLogHeaders(), columns,
                  qBound(1, sheetRows, int(MaxSheetRows))},
                 error, progress);
}

void XmlExportManager::startRow(XmlSheetWriter &writer, int rowNumber)
{
    writer.writeStartElement(QStringLiteral("Row"), QStringLiteral("ss:Index"), QString::number(rowNumber));
}

// A positive row number makes the cell a row of its own, opened and closed here. With 0 the caller
// has already opened the row and closes it after its last cell.
void XmlExportManager::writeCell(XmlSheetWriter &writer, int rowNumber, const QString &styleId, const QString &type,
                                 const QString &text)
{
    if (rowNumber > 0)
        startRow(writer, rowNumber);
    writer.writeStartElement(QStringLiteral("Cell"), QStringLiteral("ss:StyleID"), styleId);
    // A value the log does not hold stays an empty cell; an empty number would not open.
    if (!text.isEmpty())
        writer.writeTextElement(QStringLiteral("Data"), QStringLiteral("ss:Type"), type, text);
    writer.writeEndElement();
    if (rowNumber > 0)
        writer.writeEndElement();
}

// Leaves Worksheet and Table open for the data rows; the caller ends both. Row 1 is taken by the
// headings, so data start at row 2.
void XmlExportManager::openSheet(XmlSheetWriter &writer, const Sheet &sheet, int number)
{
    // The first worksheet has the plain name, the next ones "Event Log (2)" and so on.
    const QString name = number == 1 ? sheet.name : QStringLiteral("%1 (%2)").arg(sheet.name).arg(number);
    writer.writeStartElement(QStringLiteral("Worksheet"), QStringLiteral("ss:Name"), name);
    writer.writeStartElement(QStringLiteral("Table"));
    writer.writeEmptyElement(QStringLiteral("Column"),
                             {{QStringLiteral("ss:Width"), sheet.columnWidth},
                              {QStringLiteral("ss:Span"), QString::number(sheet.columns.size())}});
    startRow(writer, 1);
    for (const QString &header : sheet.headers)
        writeCell(writer, 0, StringStyle, StringType, header);
    writer.writeEndElement();
}

bool XmlExportManager::write(const QString &fileName, QAbstractItemModel *model, const Sheet &logSheet,
                             QString *error, const ExportProgress &progress)
{
    // Copied because a model with more columns than the log itself has, such as one that adds the
    // unit, gets one further text column.
    Sheet sheet = logSheet;
    if (model->columnCount() > sheet.columns.size()) {
        sheet.headers << UnitHeader();
        sheet.columns.append(Column{StringStyle, StringType});
    }
    ExportFile file(fileName);
    if (!file.open(error))
        return false;
    XmlSheetWriter writer(file.device());
    writer.writeStartDocument();
    writer.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    writer.writeStartElement(QStringLiteral("Workbook"),
                             {{QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet")},
                              {QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office")},
                              {QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel")},
                              {QStringLiteral("xmlns:ss"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet")},
                              {QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40")}});
    writer.writeEmptyElement(QStringLiteral("OfficeDocumentSettings"),
                             {{QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:office")}});
    writeStyles(writer);

    openSheet(writer, sheet, 1);
    const int rows = model->rowCount();
    // A write error ends the loop early, sparing the remaining rows; the flush below then decides
    // the result.
    for (int row = 0; row < rows && !writer.hasError(); ++row) {
        // The next sheet is opened only when a row needs it, so a log that fills its sheets
        // exactly gets no empty one at the end. With 1000 rows to a sheet, row 1000 opens sheet 2
        // and lands in its row 2.
        if (row > 0 && row % sheet.rows == 0) {
            writer.writeEndElement(); // Table
            writer.writeEndElement(); // Worksheet
            openSheet(writer, sheet, row / sheet.rows + 1);
        }
        // Asked before the first row and then every ProgressRows rows; false from the callback
        // abandons the export.
        if (progress && row % ExportFile::ProgressRows == 0 && !progress(row, rows))
            return file.fail(CancelledText(), error);
        startRow(writer, row % sheet.rows + 2);
        for (int column = 0; column < sheet.columns.size(); ++column) {
            const QModelIndex index = model->index(row, column);
            // Only the first column is converted, since a DateTime cell needs the ISO form; the
            // others take the text as displayed.
            writeCell(writer, 0, sheet.columns.at(column).styleId, sheet.columns.at(column).type,
                      column == 0 ? IsoDateTime(index) : index.data(Qt::DisplayRole).toString());
        }
        writer.writeEndElement();
    }

    writer.writeEndElement(); // Table
    writer.writeEndElement(); // Worksheet
    writer.writeEndElement(); // Workbook
    // A full disk may show only when the data reach it: flushed, then committed, both checked.
    if (!writer.flush())
        return file.fail(file.device()->errorString(), error);
    // Reports the end, also for an empty log. The answer is ignored, as everything has been
    // written by now.
    if (progress)
        progress(rows, rows);
    // The export counts as successful only if this last step is.
    return file.commit(error);
}
