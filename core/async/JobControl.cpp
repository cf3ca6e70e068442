#include "async/JobControl.h"

int JobControl::permille() const
{
    const qint64 all = total();
    if (all <= 0)
        return 0;
    return int(qBound<qint64>(0, done() * 1000 / all, 1000));
}
