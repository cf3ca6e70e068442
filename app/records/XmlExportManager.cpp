#include "records/XmlExportManager.h"

#include "records/LogUtils.h"
#include "util/Utils.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QVector>
#include <QXmlStreamWriter>

namespace {

const char *const StringStyle = "stString";
const char *const IntStyle = "stInt";
const char *const FloatStyle = "stFloat";
const char *const DateTimeStyle = "stDateTime";

void writeStyles(QXmlStreamWriter &writer)
{
    struct Style
    {
        const char *id;
        const char *format;
    };
    const Style styles[] = {
        {StringStyle, nullptr}, {IntStyle, "0"}, {FloatStyle, "0.0"}, {DateTimeStyle, "yyyy/mm/dd\\ hh:mm:ss"}};
    writer.writeStartElement(QStringLiteral("Styles"));
    for (const Style &style : styles) {
        writer.writeStartElement(QStringLiteral("Style"));
        writer.writeAttribute(QStringLiteral("ss:ID"), QLatin1String(style.id));
        writer.writeEmptyElement(QStringLiteral("Alignment"));
        writer.writeAttribute(QStringLiteral("ss:Horizontal"), QStringLiteral("Center"));
        writer.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Bottom"));
        writer.writeEmptyElement(QStringLiteral("Font"));
        writer.writeAttribute(QStringLiteral("ss:FontName"), QStringLiteral("Arial"));
        if (style.format) {
            writer.writeEmptyElement(QStringLiteral("NumberFormat"));
            writer.writeAttribute(QStringLiteral("ss:Format"), QLatin1String(style.format));
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

QString spreadsheetDateTime(const QString &displayed)
{
    return QDateTime::fromString(displayed, Utils::DateTimeFormat).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
}

} // namespace

bool XmlExportManager::exportEventLog(const QString &fileName, QAbstractItemModel *model)
{
    return write(fileName, model, tr("Event Log"), QStringLiteral("127.5"),
                 {tr("DateTime"), tr("Device"), tr("Event"), tr("Status")},
                 {{DateTimeStyle, "DateTime"}, {IntStyle, "Number"}, {StringStyle, "String"}, {StringStyle, "String"}});
}

bool XmlExportManager::exportParameterLog(const QString &fileName, QAbstractItemModel *model)
{
    QStringList headers;
    for (int column = 0; column < 15; ++column)
        headers << LogUtils::parameterColumnLongName(column);
    QVector<Column> columns = {{DateTimeStyle, "DateTime"}, {IntStyle, "Number"}};
    for (int column = 2; column <= 7; ++column)
        columns.append(Column{FloatStyle, "Number"});
    columns += QVector<Column>{{IntStyle, "Number"},   {IntStyle, "Number"}, {IntStyle, "Number"},
                               {FloatStyle, "Number"}, {FloatStyle, "Number"}, {IntStyle, "Number"},
                               {IntStyle, "Number"}};
    return write(fileName, model, tr("Parameter Log"), QStringLiteral("90"), headers, columns);
}

void XmlExportManager::startRow(QXmlStreamWriter &writer, int rowNumber)
{
    writer.writeStartElement(QStringLiteral("Row"));
    writer.writeAttribute(QStringLiteral("ss:Index"), QString::number(rowNumber));
}

void XmlExportManager::writeCell(QXmlStreamWriter &writer, int rowNumber, const QString &styleId,
                                 const QString &type, const QString &text)
{
    if (rowNumber > 0)
        startRow(writer, rowNumber);
    writer.writeStartElement(QStringLiteral("Cell"));
    writer.writeAttribute(QStringLiteral("ss:StyleID"), styleId);
    writer.writeStartElement(QStringLiteral("Data"));
    writer.writeAttribute(QStringLiteral("ss:Type"), type);
    writer.writeCharacters(text);
    writer.writeEndElement();
    writer.writeEndElement();
    if (rowNumber > 0)
        writer.writeEndElement();
}

bool XmlExportManager::write(const QString &fileName, QAbstractItemModel *model, const QString &sheetName,
                             const QString &columnWidth, const QStringList &headers, const QVector<Column> &columns)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    writer.writeStartElement(QStringLiteral("Workbook"));
    writer.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
    writer.writeAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
    writer.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    writer.writeAttribute(QStringLiteral("xmlns:ss"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
    writer.writeAttribute(QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40"));
    writer.writeEmptyElement(QStringLiteral("OfficeDocumentSettings"));
    writer.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
    writeStyles(writer);

    writer.writeStartElement(QStringLiteral("Worksheet"));
    writer.writeAttribute(QStringLiteral("ss:Name"), sheetName);
    writer.writeStartElement(QStringLiteral("Table"));
    writer.writeEmptyElement(QStringLiteral("Column"));
    writer.writeAttribute(QStringLiteral("ss:Width"), columnWidth);
    writer.writeAttribute(QStringLiteral("ss:Span"), QString::number(columns.size()));

    startRow(writer, 1);
    for (const QString &header : headers)
        writeCell(writer, 0, QLatin1String(StringStyle), QStringLiteral("String"), header);
    writer.writeEndElement();

    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        startRow(writer, row + 2);
        for (int column = 0; column < columns.size(); ++column) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            writeCell(writer, 0, QLatin1String(columns.at(column).styleId), QLatin1String(columns.at(column).type),
                      column == 0 ? spreadsheetDateTime(text) : text);
        }
        writer.writeEndElement();
    }

    writer.writeEndElement(); // Table
    writer.writeEndElement(); // Worksheet
    writer.writeEndElement(); // Workbook
    writer.writeEndDocument();
    return !writer.hasError() && file.error() == QFile::NoError;
}
