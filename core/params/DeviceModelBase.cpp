#include "params/DeviceModelBase.h"

DeviceModelBase::DeviceModelBase(QObject *parent)
    : QAbstractTableModel(parent)
{
}
