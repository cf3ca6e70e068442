#pragma once

#include "MirroxCoreGlobal.h"

#include <QAbstractTableModel>
#include <QVector>

class MappedParameter;

// The device list as the library sees it: a table model that also hands out parameters by device and key.
class MIRROXCORE_EXPORT DeviceModelBase : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DeviceModelBase(QObject *parent = nullptr);

    virtual QVector<MappedParameter *> deviceParameters(int address, const QVector<unsigned long> &keys) = 0;
    // The same for the device selected in the list.
    virtual QVector<MappedParameter *> currentParameters(const QVector<unsigned long> &keys) = 0;
    // Every listed device's parameters, device by device in list order.
    virtual QVector<MappedParameter *> allParameters(const QVector<unsigned long> &keys) = 0;
    // The current device's parameters whose widgets the user edited, each holding the widget's value.
    virtual QVector<MappedParameter *> changedParameters(const QVector<unsigned long> &keys) = 0;
};
