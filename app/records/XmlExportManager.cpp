/*
 * Exports log models as spreadsheet XML that Excel can open. Each public export pairs its headers
 * with a style and a data type per column, and write() does the rest: styles, one sheet, a header
 * row, then one sheet row per model row. Column 0 is the date and goes through
 * spreadsheetDateTime; the others are written as their displayed text. The output goes to a
 * QSaveFile, which takes the target's place only when the commit succeeds.
 */
#include "records/XmlExportManager.h"

#include "records/LogRoles.h"
#include "records/LogTime.h"
#include "records/LogUtils.h"
#include "records/XmlSheetWriter.h"
#include "util/Utils.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>

namespace {

// Cells refer to styles by these ids, so each id used in a column list must also be defined in
// writeStyles.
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
    // An empty format writes no NumberFormat, which leaves the general one. In the date format, mm
    // means the month after yyyy but minutes after hh, and the backslash makes the space literal.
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
        if (!style.format.isEmpty())
            writer.writeEmptyElement(QStringLiteral("NumberFormat"), {{QStringLiteral("ss:Format"), style.format}});
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// The displayed date and time in the spreadsheet's form; from the stored time where the model has it.
QString spreadsheetDateTime(const QModelIndex &index)
{
    const QVariant time = index.data(LogRoles::TimeRole);
    if (time.isValid())
        return LogTime::IsoText(time.toLongLong());
    // Text that does not parse gives an invalid date, whose text is empty, so writeCell leaves
    // that cell without data.
    return QDateTime::fromString(index.data(Qt::DisplayRole).toString(), Utils::DateTimeFormat)
        .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
}

} // namespace

bool XmlExportManager::exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error)
{
    // Headers and column types are matched by position with the model's columns. A Number cell
    // must hold text that reads as a number, so the displayed device must stay free of units or
    // words.
    return write(fileName, model, tr("Event Log"), QStringLiteral("127.5"),
                 {tr("DateTime"), tr("Device"), tr("Event"), tr("Status")},
                 {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}, {StringStyle, StringType},
                  {StringStyle, StringType}},
                 error);
}

bool XmlExportManager::exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error)
{
    QStringList headers;
    // The 15 headers must match the columns built below: two, then six for 2 to 7, then seven for
    // 8 to 14.
    for (int column = 0; column < 15; ++column)
        headers << LogUtils::parameterColumnLongName(column);
    QVector<Column> columns = {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}};
    for (int column = 2; column <= 7; ++column)
        columns.append(Column{FloatStyle, NumberType});
    // Columns 8 to 10 are whole numbers, 11 and 12 have a decimal, 13 and 14 are whole again.
    for (const QString &style : {IntStyle, IntStyle, IntStyle, FloatStyle, FloatStyle, IntStyle, IntStyle})
        columns.append(Column{style, NumberType});
    return write(fileName, model, tr("Parameter Log"), QStringLiteral("90"), headers, columns, error);
}

// Leaves the Row element open: the caller adds the cells and must end it. Row numbers in the sheet
// start at 1.
void XmlExportManager::startRow(XmlSheetWriter &writer, int rowNumber)
{
    writer.writeStartElement(QStringLiteral("Row"), QStringLiteral("ss:Index"), QString::number(rowNumber));
}

void XmlExportManager::writeCell(XmlSheetWriter &writer, int rowNumber, const QString &styleId, const QString &type,
                                 const QString &text)
{
    if (rowNumber > 0)
        startRow(writer, rowNumber);
    // The cell is written even when it has no text. Cells carry no column number, so leaving one
    // out would move the rest of the row to the left.
    writer.writeStartElement(QStringLiteral("Cell"), QStringLiteral("ss:StyleID"), styleId);
    // A value the log does not hold stays an empty cell; an empty number would not open.
    if (!text.isEmpty())
        writer.writeTextElement(QStringLiteral("Data"), QStringLiteral("ss:Type"), type, text);
    writer.writeEndElement();
    if (rowNumber > 0)
        writer.writeEndElement();
}

bool XmlExportManager::write(const QString &fileName, QAbstractItemModel *model, const QString &sheetName,
                             const QString &columnWidth, const QStringList &headers, const QVector<Column> &columns,
                             QString *error)
{
    // A device or a pipe is never a spreadsheet; writing beside it and renaming would replace the node itself.
    const QFileInfo target(fileName);
    // A target that does not exist yet passes; an existing folder is refused like a device.
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = tr("%1 is not a regular file").arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    // Written beside the target and renamed over it at the end: a failed export leaves an older file whole.
    QSaveFile file(fileName);
    // The message is fetched before the writing is cancelled, so that it tells the first cause.
    // After cancelWriting the temporary file can no longer replace the target.
    const auto failed = [&file, error] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Declared after the file it writes to, so it is destroyed first and its pointer stays valid
    // throughout.
    XmlSheetWriter writer(&file);
    writer.writeStartDocument();
    // Lets Windows open the file in Excel although its content is plain XML.
    writer.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    // The spreadsheet namespace is declared twice: as the default for elements, and as ss for
    // attributes, since an attribute without a prefix belongs to no namespace.
    writer.writeStartElement(QStringLiteral("Workbook"),
                             {{QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet")},
                              {QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office")},
                              {QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel")},
                              {QStringLiteral("xmlns:ss"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet")},
                              {QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40")}});
    // Belongs to the office namespace, so it replaces the default one for itself.
    writer.writeEmptyElement(QStringLiteral("OfficeDocumentSettings"),
                             {{QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:office")}});
    writeStyles(writer);

    // Excel limits sheet names to 31 characters and forbids some, such as the slash and the colon;
    // translations of the name must keep to that.
    writer.writeStartElement(QStringLiteral("Worksheet"), QStringLiteral("ss:Name"), sheetName);
    writer.writeStartElement(QStringLiteral("Table"));
    writer.writeEmptyElement(QStringLiteral("Column"), {{QStringLiteral("ss:Width"), columnWidth},
                                                        {QStringLiteral("ss:Span"), QString::number(columns.size())}});
    startRow(writer, 1);
    // Headers are text whatever the type of their column; row number 0 adds each cell to the row
    // opened above.
    for (const QString &header : headers)
        writeCell(writer, 0, StringStyle, StringType, header);
    writer.writeEndElement();

    const int rows = model->rowCount();
    // Stops at the first write error instead of going through the remaining rows for a file that
    // is already lost.
    for (int row = 0; row < rows && !writer.hasError(); ++row) {
        // Sheet rows start at 1 and the headers take that one, so model row 0 becomes sheet row 2.
        startRow(writer, row + 2);
        for (int column = 0; column < columns.size(); ++column) {
            const QModelIndex index = model->index(row, column);
            writeCell(writer, 0, columns.at(column).styleId, columns.at(column).type,
                      column == 0 ? spreadsheetDateTime(index) : index.data(Qt::DisplayRole).toString());
        }
        writer.writeEndElement();
    }

    writer.writeEndElement(); // Table
    writer.writeEndElement(); // Worksheet
    writer.writeEndElement(); // Workbook
    // A full disk may show only when the data reach it: flushed, then committed, both checked.
    if (!writer.flush())
        return failed();
    // The rename happens here. A failed commit discards the temporary file itself, so nothing is
    // left to cancel.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
