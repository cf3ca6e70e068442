#pragma once

#include "records/ExportFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// Writes a log model, row by row as displayed, as comma-separated values (RFC 4180): UTF-8 with a byte order
// mark, so that spreadsheet programs take the encoding, lines ending in CR LF, times in ISO 8601, and no limit
// on the number of rows.
class CsvExport : public QObject
{
    Q_OBJECT

public:
    // False when the file could not be written or the export was cancelled through progress; the file is
    // replaced only once the new one is complete, and *error (when given) says why it was not.
    static bool exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr,
                               const ExportProgress &progress = {});
    static bool exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error = nullptr,
                                   const ExportProgress &progress = {});

    // A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it holds a comma, a quote or a
    // line break.
    static QString Field(const QString &text);

private:
    static void appendField(QString *line, const QString &text);
    static bool write(const QString &fileName, QAbstractItemModel *model, const QStringList &headers,
                      QString *error, const ExportProgress &progress);
};
