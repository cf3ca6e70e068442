#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class MessageHandler;
class QLabel;

// Shows the message handler's status line on a label (pink behind errors) and passes texts to a tray icon.
class MIRROXWIDGETS_EXPORT MessageView : public QObject
{
    Q_OBJECT

public:
    explicit MessageView(MessageHandler *handler, QObject *parent = nullptr);

    // The label shows the current text at once, not only from the next message on.
    void setLabel(QLabel *label);
    void setTrayIcon(QSystemTrayIcon *trayIcon) { m_trayIcon = trayIcon; }
    void setTrayToolTip(const QString &text);
    void showBalloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int msecs);

private:
    void show(const QString &text, bool isError);

    MessageHandler *m_handler;
    QPointer<QLabel> m_label;
    QPointer<QSystemTrayIcon> m_trayIcon;
};
