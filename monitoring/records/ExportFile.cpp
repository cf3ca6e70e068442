#include "records/ExportFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ExportFile::ExportFile(const QString &fileName)
    : m_fileName(fileName)
    , m_file(fileName)
{
}

bool ExportFile::open(QString *error)
{
    // A device or a pipe is never a spreadsheet; writing beside it and renaming would replace the node itself.
    const QFileInfo target(m_fileName);
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = QCoreApplication::translate("XmlExportManager", "%1 is not a regular file")
                         .arg(QDir::toNativeSeparators(m_fileName));
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(m_file.errorString(), error);
    return true;
}

bool ExportFile::commit(QString *error)
{
    if (m_file.commit())
        return true;
    if (error)
        *error = m_file.errorString();
    return false;
}

bool ExportFile::fail(const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    m_file.cancelWriting();
    if (m_file.isOpen())
        m_file.commit(); // with writing cancelled this only removes the unfinished file
    return false;
}

bool ExportFile::WriteText(QIODevice *device, QString *text)
{
    const QByteArray bytes = text->toUtf8();
    text->truncate(0);
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = device->write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}
