#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class QAbstractItemModel;
class XmlSheetWriter;

// Writes a log model, row by row as displayed, as an XML Spreadsheet 2003 (SpreadsheetML) workbook.
class XmlExportManager : public QObject
{
    Q_OBJECT

public:
    // False when the file could not be written.
    // The file is replaced only once the new one is complete; on failure *error (when given) says why.
    static bool exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr);
    static bool exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr);

    static void startRow(XmlSheetWriter &writer, int rowNumber);
    // With rowNumber above 0 the cell gets a row of its own.
    static void writeCell(XmlSheetWriter &writer, int rowNumber, const QString &styleId, const QString &type,
                          const QString &text);

private:
    struct Column
    {
        QString styleId;
        QString type;
    };
    static bool write(const QString &fileName, QAbstractItemModel *model, const QString &sheetName,
                      const QString &columnWidth, const QStringList &headers, const QVector<Column> &columns,
                      QString *error);
};
