#pragma once

#include "records/ExportFile.h"

#include <QObject>
#include <QString>
#include <QVector>

class QAbstractItemModel;
class QModelIndex;
class XmlSheetWriter;

// Writes a log model, row by row as displayed, as an XML Spreadsheet 2003 (SpreadsheetML) workbook, a new
// worksheet after every MaxSheetRows rows, as a worksheet holds no more.
class XmlExportManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxSheetRows = 1048575; // data rows: with the header, a worksheet's 1 048 576

    // False when the file could not be written or the export was cancelled through progress.
    // The file is replaced only once the new one is complete; on failure *error (when given) says why.
    // sheetRows: data rows a worksheet holds, at most MaxSheetRows.
    static bool exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr,
                               const ExportProgress &progress = {}, int sheetRows = MaxSheetRows);
    static bool exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr,
                                   const ExportProgress &progress = {}, int sheetRows = MaxSheetRows);

    static QStringList EventLogHeaders();
    static QStringList ParameterLogHeaders();
    // The header of the units' names, written after a log's own columns when the rows bring them.
    static QString UnitHeader();
    // The date and time of a log row as ISO 8601 local time with milliseconds; from the stored time where the
    // model has it, else from the displayed text.
    static QString IsoDateTime(const QModelIndex &index);
    // The text of an export cancelled by its progress function.
    static QString CancelledText();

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
    struct Sheet
    {
        QString name;
        QString columnWidth;
        QStringList headers;
        QVector<Column> columns;
        int rows = MaxSheetRows;
    };
    static bool write(const QString &fileName, QAbstractItemModel *model, const Sheet &sheet, QString *error,
                      const ExportProgress &progress);
    static void openSheet(XmlSheetWriter &writer, const Sheet &sheet, int number);
};
