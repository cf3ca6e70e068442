/*
 * Hands the parent to QThread and does not start the thread.
 */
#include "hub/ConnectionModuleBase.h"

ConnectionModuleBase::ConnectionModuleBase(QObject *parent)
    : QThread(parent)
{
}
