/*
 * Writes a log model as comma-separated text in UTF-8. The two exports differ only in their header
 * list, whose length also sets how many columns are read from the model. Lines gather in one
 * string that goes to the device in blocks, and the file is committed only after the last block
 * was taken. Once the file is open, a refused write or a cancel ends in ExportFile::fail with its
 * message.
 */
#include "records/CsvExport.h"

#include "records/XmlExportManager.h"

#include <QAbstractItemModel>

namespace {

constexpr int FlushSize = 1 << 20;

// Hands the gathered text to the device; false once it refused a write.
bool flush(QIODevice *device, QString *text)
{
    const QByteArray bytes = text->toUtf8();
    text->truncate(0);
    qint64 written = 0;
    // A device may take only part of the bytes, so the rest is offered again; empty text skips the
    // loop and counts as success.
    while (written < bytes.size()) {
        const qint64 count = device->write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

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

// Inner quotes are doubled before the outer ones are added, or those would be doubled too: 5"
// disk, A becomes "5"" disk, A".
QString CsvExport::Field(const QString &text)
{
    const bool quoted = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quoted)
        return text;
    QString field = text;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

bool CsvExport::write(const QString &fileName, QAbstractItemModel *model, const QStringList &headers,
                      QString *error, const ExportProgress &progress)
{
    ExportFile file(fileName);
    if (!file.open(error))
        return false;
    QString text;
    text.reserve(FlushSize + 4096);
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8.
    text += QChar(0xFEFF);
    const auto addLine = [&text](const QStringList &fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += Field(fields.at(i));
        }
        text += QLatin1String("\r\n");
    };
    addLine(headers);
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        // Asked at row 0 and then once per ProgressRows rows; false cancels the export.
        if (progress && row % ExportFile::ProgressRows == 0 && !progress(row, rows))
            return file.fail(XmlExportManager::CancelledText(), error);
        QStringList fields;
        fields << XmlExportManager::IsoDateTime(model->index(row, 0));
        for (int column = 1; column < headers.size(); ++column)
            fields << model->index(row, column).data(Qt::DisplayRole).toString();
        addLine(fields);
        // Tested only between lines, so no block ends inside a surrogate pair.
        if (text.size() > FlushSize && !flush(file.device(), &text))
            return file.fail(file.device()->errorString(), error);
    }
    if (!flush(file.device(), &text))
        return file.fail(file.device()->errorString(), error);
    // The answer is ignored here: every row is already written.
    if (progress)
        progress(rows, rows);
    return file.commit(error);
}
