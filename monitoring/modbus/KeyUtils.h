#pragma once

#include "modbus/ParameterKeys.h"

#include <QString>
#include <QVector>

// Names and groups of the parameter keys.
class KeyUtils
{
public:
    static QString keyName(unsigned long key);
    // The unit of measure of the key's value as the register map gives it ("V", "%"); empty for none.
    static QString unitOf(unsigned long key);
    static QVector<int> groupKeys(unsigned long group);
    static QVector<int> keyGroups();
    static QVector<int> expandKey(unsigned long number);
};
