#pragma once

#include <QSaveFile>
#include <QString>

#include <functional>

// Told now and then how many rows of how many an export has written; returning false cancels it.
using ExportProgress = std::function<bool(int written, int total)>;

// The file an export writes: beside the target and renamed over it only once complete, so that a failed or
// cancelled export leaves no file behind and an older file of the same name whole.
class ExportFile
{
public:
    explicit ExportFile(const QString &fileName);

    // False with the reason when the file cannot be written.
    bool open(QString *error);
    QIODevice *device() { return &m_file; }
    // Moves the finished file into place; false with the reason when that failed.
    bool commit(QString *error);
    // Drops what was written; returns false so that callers can end with it.
    bool fail(const QString &reason, QString *error);

    // Hands gathered text to the device as UTF-8 and empties it, keeping its capacity; false once the device
    // refused a write. A short write is tried again for the rest, so that the device states why it stopped.
    static bool WriteText(QIODevice *device, QString *text);

    // How often the exports ask ExportProgress, in rows.
    static constexpr int ProgressRows = 4096;

private:
    QString m_fileName;
    QSaveFile m_file;
};
