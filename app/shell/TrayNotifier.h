#pragma once

#include "devices/Alert.h"

#include <QObject>
#include <QSystemTrayIcon>

class DeviceModel;

// Tells each alert in a tray notification, critical ones with the critical icon. Keeps the tray icon's tool tip a summary of the listed devices.
class TrayNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int NotificationTime = 15000;

    TrayNotifier(QSystemTrayIcon *trayIcon, DeviceModel *deviceModel, QObject *parent = nullptr);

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
    bool m_summaryScheduled = false;
};

Q_DECLARE_METATYPE(QSystemTrayIcon::MessageIcon)
