/*
 * Shows alerts as tray messages and keeps the tray icon's tool tip in step with the listed
 * devices. Changes in the device model or the status board, and each alert, lead to
 * scheduleSummary, which queues one updateSummary; that builds the text anew from the model and
 * the board, so no counts are kept between updates. The notified signal goes out whether or not a
 * tray icon is visible.
 */
#include "shell/TrayNotifier.h"

#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "util/AppInfo.h"

#include <QLocale>
#include <QTimer>

TrayNotifier::TrayNotifier(QSystemTrayIcon *trayIcon, DeviceModel *deviceModel, const UnitStatusBoard *statuses,
                           QObject *parent)
    : QObject(parent)
    , m_trayIcon(trayIcon)
    , m_deviceModel(deviceModel)
    , m_statuses(statuses)
{
    // Queued connections can carry the icon type of the notified signal once it is registered; the
    // static makes this happen once per process.
    static const int registered = qRegisterMetaType<QSystemTrayIcon::MessageIcon>();
    Q_UNUSED(registered)
    connect(deviceModel, &DeviceModel::columnsInserted, this, &TrayNotifier::scheduleSummary);
    connect(deviceModel, &DeviceModel::columnsRemoved, this, &TrayNotifier::scheduleSummary);
    connect(deviceModel, &DeviceModel::dataChanged, this, &TrayNotifier::scheduleSummary);
    connect(deviceModel, &DeviceModel::modelReset, this, &TrayNotifier::scheduleSummary);
    connect(statuses, &UnitStatusBoard::statusUpdated, this, &TrayNotifier::scheduleSummary);
    connect(statuses, &UnitStatusBoard::busChanged, this, &TrayNotifier::scheduleSummary);
    // Sets the tool tip at once, before the first change arrives.
    updateSummary();
}

void TrayNotifier::notify(const Alert &alert)
{
    const QSystemTrayIcon::MessageIcon icon = alert.severity == Alert::Severity::Critical  ? QSystemTrayIcon::Critical
                                              : alert.severity == Alert::Severity::Warning ? QSystemTrayIcon::Warning
                                                                                           : QSystemTrayIcon::Information;
    // An alert with address 0 gets the program's name alone as its title, without a device name.
    const QString title =
        alert.address == 0 ? AppInfo::AppName() : tr("%1: %2").arg(AppInfo::AppName(), alert.deviceName);
    // Where the desktop has no tray the message goes nowhere; the event log and the notify command still
    // have it. The status line is left to failures of the program's own actions, which a burst of alerts
    // would push out.
    if (m_trayIcon && m_trayIcon->isVisible())
        m_trayIcon->showMessage(title, text(alert), icon, NotificationTime);
    emit notified(title, text(alert), icon);
    scheduleSummary();
}

QString TrayNotifier::text(const Alert &alert)
{
    return tr("%1 at %2").arg(alert.message, QLocale().toString(alert.time.time(), QLocale::LongFormat));
}

QString TrayNotifier::summary() const
{
    // The model has one column per device.
    const int count = m_deviceModel->columnCount();
    switch (m_statuses->bus()) {
    case UnitStatusBoard::Bus::Lost:
        return tr("%1: the port is lost; %n device(s) not read", nullptr, count).arg(AppInfo::AppName());
    case UnitStatusBoard::Bus::Closed:
        return tr("%1: not connected; %n device(s)", nullptr, count).arg(AppInfo::AppName());
    case UnitStatusBoard::Bus::Open:
        break;
    }
    int onBattery = 0;
    int withAlarms = 0;
    int silent = 0;
    for (int column = 0; column < count; ++column) {
        // The three totals are independent, so one device can count in several: of 3 devices, one
        // on battery that also needs attention reads as "1 on battery, 1 with alarms".
        const UnitStatus status = m_statuses->status(m_deviceModel->device(column)->address());
        onBattery += status.onBattery;
        withAlarms += status.needsAttention();
        silent += status.link == UnitStatus::Link::Silent;
    }
    QString text = tr("%1: %n device(s), %2 on battery, %3 with alarms", nullptr, count)
                       .arg(AppInfo::AppName())
                       .arg(onBattery)
                       .arg(withAlarms);
    if (silent > 0)
        text += tr(", %n not answering", nullptr, silent);
    return text;
}

void TrayNotifier::scheduleSummary()
{
    // Many changes in one turn of the event loop make one update.
    if (m_summaryScheduled)
        return;
    m_summaryScheduled = true;
    // The zero timer fires once control is back in the event loop, so the summary reads the state
    // left by the whole burst of changes.
    QTimer::singleShot(0, this, &TrayNotifier::updateSummary);
}

void TrayNotifier::updateSummary()
{
    // Cleared first, so that a change from here on schedules a new update.
    m_summaryScheduled = false;
    if (m_trayIcon)
        m_trayIcon->setToolTip(summary());
}
