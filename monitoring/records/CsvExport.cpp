/*
 * Turns a log model into comma-separated text and streams it to disk. The two exports differ only
 * in the column titles they pass on; the shared writer gathers the header and rows in one string
 * buffer and hands it to ExportFile whenever it has grown past a threshold. The target name is
 * touched only by the final commit, so once the file is open each early way out goes through
 * fail().
 */
#include "records/CsvExport.h"

#include "records/XmlExportManager.h"

#include <QAbstractItemModel>

namespace {

constexpr int FlushSize = 1 << 20;

} // namespace

bool CsvExport::exportEventLog(const QString &fileName, QAbstractItemModel *model, QString *error,
                               const ExportProgress &progress)
{
    return write(fileName, model, XmlExportManager::EventLogHeaders(), error, progress);
}

bool CsvExport::exportParameterLog(const QString &fileName, QAbstractItemModel *model, QString *error,
                                   const ExportProgress &progress)
{
    return write(fileName, model, XmlExportManager::ParameterLogHeaders(), error, progress);
}

QString CsvExport::Field(const QString &text)
{
    QString field;
    appendField(&field, text);
    return field;
}

// Text is scanned first, so a plain field is appended whole; a"b becomes "a""b", and empty text
// adds nothing.
void CsvExport::appendField(QString *line, const QString &text)
{
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        *line += text;
        return;
    }
    *line += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            *line += QLatin1Char('"');
        *line += c;
    }
    *line += QLatin1Char('"');
}

bool CsvExport::write(const QString &fileName, QAbstractItemModel *model, const QStringList &logHeaders,
                      QString *error, const ExportProgress &progress)
{
    QStringList headers = logHeaders;
    // The titles fix the number of fields in each row, so the extra column must be added before
    // the loops.
    if (model->columnCount() > headers.size())
        headers << XmlExportManager::UnitHeader();
    ExportFile file(fileName);
    if (!file.open(error))
        return false;
    QString text;
    text.reserve(FlushSize + 4096);
    text += QChar(0xFEFF);
    for (int column = 0; column < headers.size(); ++column) {
        if (column > 0)
            text += QLatin1Char(',');
        appendField(&text, headers.at(column));
    }
    text += QLatin1String("\r\n");
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        // With 10000 rows this asks at 0, 4096 and 8192, so a cancel can take effect before the
        // first row.
        if (progress && row % ExportFile::ProgressRows == 0 && !progress(row, rows))
            return file.fail(XmlExportManager::CancelledText(), error);
        // Straight into the buffer: a million rows make no list or field of their own.
        text += XmlExportManager::IsoDateTime(model->index(row, 0));
        for (int column = 1; column < headers.size(); ++column) {
            text += QLatin1Char(',');
            appendField(&text, model->index(row, column).data(Qt::DisplayRole).toString());
        }
        text += QLatin1String("\r\n");
        if (text.size() > FlushSize && !ExportFile::WriteText(file.device(), &text))
            return file.fail(file.device()->errorString(), error);
    }
    if (!ExportFile::WriteText(file.device(), &text))
        return file.fail(file.device()->errorString(), error);
    // The answer is ignored here: with all rows written, the export goes on to commit.
    if (progress)
        progress(rows, rows);
    return file.commit(error);
}
