#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool EventWait::Until(const std::function<bool()> &done, int timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeout))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
