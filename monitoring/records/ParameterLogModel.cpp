#include "records/ParameterLogModel.h"

#include "records/LogUtils.h"
#include "util/Utils.h"

const QString ParameterLogModel::FileName = QStringLiteral("ParameterLog.bin");

QString ParameterLogModel::DefaultPath()
{
    return QStringLiteral("%1/%2").arg(Utils::DefaultLocation, FileName);
}

ParameterLogModel::ParameterLogModel(const QString &path, QObject *parent)
    : LogTableModel(path, ParameterLogRecord::RecordSize, std::make_unique<ParameterLogRecords>(), parent)
{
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

void ParameterLogModel::append(const ParameterLogRecord &record)
{
    const QByteArray bytes = record.toByteArray();
    beginInsertRows(QModelIndex(), 0, 0);
    mutableRecords().appendBytes(bytes.constData(), 1);
    endInsertRows();
}
