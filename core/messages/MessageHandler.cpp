#include "messages/MessageHandler.h"

#include <QMetaMethod>
#include <QTimer>

MessageHandler::MessageHandler(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_stableStr(tr("Disconnected"))
{
    // A coarse timer may end a message up to a twentieth early: an error must stay its full time.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &MessageHandler::showMessage);
    showMessage();
}

void MessageHandler::addMessage(const QString &text, bool isError)
{
    addMessage(qMakePair(text, isError));
}

void MessageHandler::addMessage(const QPair<QString, bool> &message)
{
    enqueue({message.first, message.second, message.second});
}

void MessageHandler::addLastingMessage(const QString &text)
{
    enqueue({text, false, true});
}

void MessageHandler::enqueue(const Message &message)
{
    // Kept while nothing listens, and while the kept ones wait to be handed over, so that the order holds.
    if ((!m_heard && !isSignalConnected(QMetaMethod::fromSignal(&MessageHandler::messageAdded))) || !m_early.isEmpty()) {
        if (m_early.size() < MaxEarlyMessages)
            m_early.append({message.text, message.isError});
    } else {
        emit messageAdded(message.text, message.isError);
    }
    if (m_queue.size() > m_limit)
        return;
    m_queue.append(message);
    if (!m_timer->isActive())
        showMessage();
}

void MessageHandler::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&MessageHandler::messageAdded) || m_heard)
        return;
    m_heard = true;
    // After the connection is made: queued, so that the receiver is wired before it hears them.
    QMetaObject::invokeMethod(this, [this] {
        const QList<QPair<QString, bool>> early = m_early;
        m_early.clear();
        for (const auto &message : early)
            emit messageAdded(message.first, message.second);
    }, Qt::QueuedConnection);
}

void MessageHandler::handleError(int code, const QString &message)
{
    addMessage(code == -1 ? message : QStringLiteral("%1 | %2").arg(code).arg(message), true);
}

void MessageHandler::setStableStr(const QString &text)
{
    m_stableStr = text;
    // Waiting news is stale once the state changed; an error or an outcome still has to be read.
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        if (!m_queue.at(i).lasting)
            m_queue.removeAt(i);
    }
    if (!m_timer->isActive())
        showMessage();
}

void MessageHandler::showMessage()
{
    if (m_queue.isEmpty()) {
        display(m_stableStr, false);
        m_timer->stop();
        return;
    }
    const Message message = m_queue.takeFirst();
    display(message.text, message.isError);
    m_timer->start(message.lasting ? qMax(m_errorDelay, m_delay) : m_delay);
}

void MessageHandler::display(const QString &text, bool isError)
{
    m_shownText = text;
    m_showingError = isError;
    emit displayChanged(text, isError);
}
