/*
 * Reports key presses, clicks, wheel turns and touches to the CoreManager.
 */
#include "shell/ActivityWatcher.h"

#include "records/CoreManager.h"

#include <QEvent>

ActivityWatcher::ActivityWatcher(CoreManager *coreManager, QObject *parent)
    : QObject(parent)
    , m_coreManager(coreManager)
{
}

bool ActivityWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_coreManager->noteActivity();
        break;
    default:
        break;
    }
    // The base class returns false, so the event still reaches its receiver; returning true would
    // swallow the input.
    return QObject::eventFilter(watched, event);
}
