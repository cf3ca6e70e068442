#include "records/ParameterLogModel.h"

#include "records/LogUtils.h"
#include "util/Utils.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

const QString ParameterLogModel::FileName = QStringLiteral("ParameterLog.bin");

QString ParameterLogModel::DefaultPath()
{
    return QStringLiteral("%1/%2").arg(Utils::DefaultLocation, FileName);
}

ParameterLogModel::ParameterLogModel(const QString &path, QObject *parent)
    : LogTableModel(path, ParameterLogRecord::RecordSize, std::make_unique<ParameterLogRecords>(), parent)
{
    m_checkTimer.setInterval(CheckInterval);
    connect(&m_checkTimer, &QTimer::timeout, this, &ParameterLogModel::checkFile);
}

QVariant ParameterLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return orientation == Qt::Horizontal ? LogUtils::parameterColumnShortName(section)
                                             : QString::number(rowCount() - section);
    case Qt::ToolTipRole:
        return orientation == Qt::Horizontal ? QVariant(LogUtils::parameterColumnLongName(section)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    default:
        return {};
    }
}

void ParameterLogModel::load()
{
    if (m_opened)
        return;
    m_opened = true;
    QString error;
    open(&error);
    m_checkTimer.start();
    // Told from the event loop, as a load in a worker would be: whoever starts it connects afterwards.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            if (!error.isEmpty())
                emit loadFailed(error);
            emit loaded();
        },
        Qt::QueuedConnection);
}

void ParameterLogModel::open(QString *error)
{
    std::shared_ptr<const LogFileReader> reader = LogFileReader::Open(file().path(), file().recordSize(), error);
    const QByteArray waiting = file().pendingBytes();
    const int waitingCount = waiting.size() / ParameterLogRecord::RecordSize;
    const qint64 inFile = reader ? qMin<qint64>(reader->recordCount(), INT_MAX - waitingCount) : 0;
    auto fresh = std::make_shared<ParameterLogRecords>(reader, int(inFile));
    fresh->appendBytes(waiting.constData(), waitingCount);
    setRecords(fresh);
}

void ParameterLogModel::append(const ParameterLogRecord &record)
{
    const QByteArray bytes = record.toByteArray();
    beginInsertRows(QModelIndex(), 0, 0);
    mutableRecords().appendBytes(bytes.constData(), 1);
    endInsertRows();
    if (m_opened)
        settle();
}

void ParameterLogModel::settle()
{
    ParameterLogRecords &held = mutableRows();
    const int written = held.memoryCount() - file().pendingRecords();
    if (written <= 0)
        return;
    if (held.file() && held.file()->isAt(file().path()) && held.memoryMatchesFile(written)) {
        held.handToFile(written);
        return;
    }
    checkFile();
    // Still not where they were written: another program appends to the file as well. Nothing shown is lost,
    // and the file is what counts.
    if (rows().memoryCount() - file().pendingRecords() > 0)
        open(nullptr);
}

void ParameterLogModel::checkFile()
{
    const ParameterLogRecords &held = rows();
    const std::shared_ptr<const LogFileReader> &reader = held.file();
    const QString path = file().path();
    if (!reader) {
        // Made since by the logging itself: nothing shown goes.
        if (QFileInfo::exists(path))
            open(nullptr);
        return;
    }
    const qint64 inFile = reader->recordCount();
    const bool same = reader->isAt(path);
    if (same && inFile >= held.fileCount())
        return;
    const QString name = QDir::toNativeSeparators(path);
    QString message;
    if (same)
        message = tr("The parameter log %1 was shortened by another program: %n row(s) beyond its new end are no "
                     "longer shown",
                     nullptr, int(held.fileCount() - inFile))
                      .arg(name);
    else if (QFileInfo::exists(path))
        message = tr("The parameter log %1 was replaced by another program; the rows shown are those of the new file")
                      .arg(name);
    else
        message = tr("The parameter log %1 was removed by another program; its rows are no longer shown, and "
                     "logging goes on into a new file")
                      .arg(name);
    open(nullptr);
    emit fileChangedOutside(message);
}
