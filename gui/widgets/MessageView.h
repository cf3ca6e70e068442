#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class MessageHandler;
class QLabel;

// Shows the message handler's status line on a label (pink behind errors) and passes texts to a tray icon. The
// label keeps the height of Lines lines whatever it shows, so that a long message does not move the window's
// contents; a longer text is cut at a word with an ellipsis and stands whole in the tool tip.
class MIRROXWIDGETS_EXPORT MessageView : public QObject
{
    Q_OBJECT

public:
    static constexpr int Lines = 3;

    explicit MessageView(MessageHandler *handler, QObject *parent = nullptr);
    ~MessageView() override;

    // The label shows the current text at once, not only from the next message on.
    void setLabel(QLabel *label);
    void setTrayIcon(QSystemTrayIcon *trayIcon) { m_trayIcon = trayIcon; }
    void setTrayToolTip(const QString &text);
    void showBalloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int msecs);

    // The text as the label shows it at its width: whole, or cut to Lines lines.
    static QString Fitted(const QLabel *label, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QString &text, bool isError);
    void fit();

    MessageHandler *m_handler;
    QPointer<QLabel> m_label;
    QString m_text;
    QPointer<QSystemTrayIcon> m_trayIcon;
};
