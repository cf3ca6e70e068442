#pragma once

#include "MirroxCoreGlobal.h"

#include <QMap>
#include <QObject>
#include <QVector>

class MappedParameter;

// A device on the bus: its address and its parameters by key, which it owns.
class MIRROXCORE_EXPORT DeviceBase : public QObject
{
    Q_OBJECT

public:
    explicit DeviceBase(int address, QObject *parent = nullptr);
    ~DeviceBase() override;

    int address() const { return m_address; }
    void setAddress(int address) { m_address = address; }

    // Creates the parameters; derived classes call it at the end of their constructor.
    virtual void initParameters() = 0;
    // The parameters for the keys, a group key standing for its whole group; unknown keys are skipped.
    virtual QVector<MappedParameter *> parameters(const QVector<unsigned long> &keys) = 0;

protected:
    QMap<unsigned long, MappedParameter *> m_parameterMap;

private:
    int m_address;
};
