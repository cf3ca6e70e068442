#pragma once

#include "MirroxCoreGlobal.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QSystemTrayIcon>

class QLabel;
class QTimer;

// The status line: a stable text (the connection state) and queued messages shown one by one for a fixed
// time each, errors on a pink background and long enough to be read; a new stable text does not cut an error
// short nor drop one that is waiting.
class MIRROXCORE_EXPORT MessageHandler : public QObject
{
    Q_OBJECT

public:
    explicit MessageHandler(QObject *parent = nullptr);

    // The label shows the current text at once, not only from the next message on.
    void setLabel(QLabel *label);
    void setTrayIcon(QSystemTrayIcon *trayIcon) { m_trayIcon = trayIcon; }
    void setDelay(int delay) { m_delay = delay; }
    void setErrorDelay(int delay) { m_errorDelay = delay; }
    QString stableStr() const { return m_stableStr; }

    void addMessage(const QString &text, bool isError);
    void addMessage(const QPair<QString, bool> &message);
    void setStableStr(const QString &text);
    void setTrayToolTip(const QString &text);
    void showBalloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int msecs);

signals:
    // Every message as it is added, for a log where there is no status line to show it.
    void messageAdded(const QString &text, bool isError);

public slots:
    void handleError(int code, const QString &message);

private slots:
    void showMessage();

private:
    QTimer *m_timer;
    QLabel *m_label = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QList<QPair<QString, bool>> m_queue;
    QString m_stableStr;
    int m_delay = 500;
    int m_errorDelay = 5000;
    int m_limit = 10;
};
