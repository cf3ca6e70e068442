/*
 * Turns two words of alarm bits, the UPS's and the battery monitor's, into one list of names for a
 * view. A change of either word resets the whole model; the names are not stored but made anew
 * from the words whenever data is asked for.
 */
#include "records/AlarmListModel.h"

#include "records/MirroxEnums.h"

AlarmListModel::AlarmListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AlarmListModel::setUpsAlarms(quint64 alarms)
{
    beginResetModel();
    m_upsAlarms = alarms;
    // Counted after the new word is stored and inside the reset, so that rowCount and the names
    // given by data agree once the view looks again.
    m_count = activeAlarms().size();
    endResetModel();
}

void AlarmListModel::setMonitorAlarms(quint16 alarms)
{
    beginResetModel();
    m_monitorAlarms = alarms;
    m_count = activeAlarms().size();
    endResetModel();
}

void AlarmListModel::clear()
{
    beginResetModel();
    m_upsAlarms = 0;
    m_monitorAlarms = 0;
    m_count = 0;
    endResetModel();
}

int AlarmListModel::rowCount(const QModelIndex &) const
{
    return m_count;
}

QVariant AlarmListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return activeAlarms().value(index.row());
}

QStringList AlarmListModel::activeAlarms() const
{
    // The battery monitor has alarms of the same names as the UPS's: its own are marked.
    QStringList names = MirroxEnums::activeAlarmNames(m_upsAlarms, 0);
    for (const QString &name : MirroxEnums::activeAlarmNames(0, m_monitorAlarms))
        names << tr("Battery monitor: %1").arg(name);
    return names;
}
