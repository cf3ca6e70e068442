#include "widgets/MessageView.h"

#include "messages/MessageHandler.h"

#include <QLabel>

namespace {
const QString NormalStyle = QStringLiteral("background: #E6F6FF");
const QString ErrorStyle = QStringLiteral("background: #FFDDDD");
} // namespace

MessageView::MessageView(MessageHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
    connect(handler, &MessageHandler::displayChanged, this, &MessageView::show);
}

void MessageView::setLabel(QLabel *label)
{
    m_label = label;
    show(m_handler->shownText(), m_handler->isShowingError());
}

void MessageView::setTrayToolTip(const QString &text)
{
    if (m_trayIcon)
        m_trayIcon->setToolTip(text);
}

void MessageView::showBalloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon,
                              int msecs)
{
    if (m_trayIcon)
        m_trayIcon->showMessage(title, message, icon, msecs);
}

void MessageView::show(const QString &text, bool isError)
{
    if (!m_label)
        return;
    m_label->setText(text);
    m_label->setStyleSheet(isError ? ErrorStyle : NormalStyle);
}
