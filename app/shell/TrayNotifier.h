#pragma once

#include "devices/Alert.h"

#include <QObject>
#include <QSystemTrayIcon>

class DeviceModel;
class UnitStatusBoard;

// Tells each alert in a tray notification, critical ones with the critical icon. Keeps the tray icon's tool tip
// a summary of the listed devices from their statuses, or says that the port is lost or closed.
class TrayNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int NotificationTime = 15000;

    TrayNotifier(QSystemTrayIcon *trayIcon, DeviceModel *deviceModel, const UnitStatusBoard *statuses,
                 QObject *parent = nullptr);

    void notify(const Alert &alert);
    // What a notification says: the alert and when it happened.
    static QString text(const Alert &alert);
    QString summary() const;

signals:
    void notified(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon);

private:
    void scheduleSummary();
    void updateSummary();

    QSystemTrayIcon *m_trayIcon;
    DeviceModel *m_deviceModel;
    const UnitStatusBoard *m_statuses;
    bool m_summaryScheduled = false;
};

Q_DECLARE_METATYPE(QSystemTrayIcon::MessageIcon)
