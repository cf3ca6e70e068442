#pragma once

#include <QAbstractListModel>

// The alarms active on the current device, UPS alarms first, by their short names; the battery monitor's
// marked as its own.
class AlarmListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit AlarmListModel(QObject *parent = nullptr);

    void setUpsAlarms(quint64 alarms);
    void setMonitorAlarms(quint16 alarms);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList activeAlarms() const;

    quint64 m_upsAlarms = 0;
    quint16 m_monitorAlarms = 0;
    int m_count = 0;
};
