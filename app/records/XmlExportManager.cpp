#include "records/XmlExportManager.h"

#include "records/LogRoles.h"
#include "records/LogTime.h"
#include "records/LogUtils.h"
#include "util/Utils.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QVector>
#include <QXmlStreamWriter>

namespace {

constexpr qint64 FlushSize = 1 << 20;

const QString StringStyle = QStringLiteral("stString");
const QString IntStyle = QStringLiteral("stInt");
const QString FloatStyle = QStringLiteral("stFloat");
const QString DateTimeStyle = QStringLiteral("stDateTime");
const QString StringType = QStringLiteral("String");
const QString NumberType = QStringLiteral("Number");
const QString DateTimeType = QStringLiteral("DateTime");

void writeStyles(QXmlStreamWriter &writer)
{
    struct Style
    {
        QString id;
        const char *format;
    };
    const Style styles[] = {
        {StringStyle, nullptr}, {IntStyle, "0"}, {FloatStyle, "0.0"}, {DateTimeStyle, "yyyy/mm/dd\\ hh:mm:ss"}};
    writer.writeStartElement(QStringLiteral("Styles"));
    for (const Style &style : styles) {
        writer.writeStartElement(QStringLiteral("Style"));
        writer.writeAttribute(QStringLiteral("ss:ID"), style.id);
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

// The displayed date and time in the spreadsheet's form; from the stored time where the model has it.
QString spreadsheetDateTime(const QModelIndex &index)
{
    const QVariant time = index.data(LogRoles::TimeRole);
    if (time.isValid())
        return LogTime::IsoText(time.toLongLong());
    return QDateTime::fromString(index.data(Qt::DisplayRole).toString(), Utils::DateTimeFormat)
        .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
}

} // namespace

bool XmlExportManager::exportEventLog(const QString &fileName, QAbstractItemModel *model)
{
    return write(fileName, model, tr("Event Log"), QStringLiteral("127.5"),
                 {tr("DateTime"), tr("Device"), tr("Event"), tr("Status")},
                 {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}, {StringStyle, StringType},
                  {StringStyle, StringType}});
}

bool XmlExportManager::exportParameterLog(const QString &fileName, QAbstractItemModel *model)
{
    QStringList headers;
    for (int column = 0; column < 15; ++column)
        headers << LogUtils::parameterColumnLongName(column);
    QVector<Column> columns = {{DateTimeStyle, DateTimeType}, {IntStyle, NumberType}};
    for (int column = 2; column <= 7; ++column)
        columns.append(Column{FloatStyle, NumberType});
    for (const QString &style : {IntStyle, IntStyle, IntStyle, FloatStyle, FloatStyle, IntStyle, IntStyle})
        columns.append(Column{style, NumberType});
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
    // The writer's many small pieces are gathered in memory and reach the file in large ones; written to
    // text, the writer leaves the encoding out of the declaration, so the declaration is written here.
    QString text;
    const auto flush = [&file, &text] {
        const QByteArray bytes = text.toUtf8();
        text.clear();
        return file.write(bytes) == bytes.size();
    };
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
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
        writeCell(writer, 0, StringStyle, StringType, header);
    writer.writeEndElement();

    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        startRow(writer, row + 2);
        for (int column = 0; column < columns.size(); ++column) {
            const QModelIndex index = model->index(row, column);
            writeCell(writer, 0, columns.at(column).styleId, columns.at(column).type,
                      column == 0 ? spreadsheetDateTime(index) : index.data(Qt::DisplayRole).toString());
        }
        writer.writeEndElement();
        if (text.size() > FlushSize && !flush())
            return false;
    }

    writer.writeEndElement(); // Table
    writer.writeEndElement(); // Worksheet
    writer.writeEndElement(); // Workbook
    writer.writeEndDocument();
    return flush();
}
