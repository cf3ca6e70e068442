/*
 * Declares a small device model for tests, with one row at most and no display data.
 */
#pragma once

#include "params/DeviceModelBase.h"

#include <QMap>

// A device list of one current device whose parameters exist for whatever keys are asked.
class FakeDeviceModel : public DeviceModelBase
{
    Q_OBJECT

public:
    explicit FakeDeviceModel(QObject *parent = nullptr);
    ~FakeDeviceModel() override;

    // Tests may switch this directly. No model signal follows, so the change shows only at the
    // next call of rowCount or of a lookup.
    bool hasCurrent = true;

    int rowCount(const QModelIndex & = {}) const override { return hasCurrent ? 1 : 0; }
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &, int) const override { return {}; }

    QVector<MappedParameter *> deviceParameters(int address, const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> currentParameters(const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> allParameters(const QVector<unsigned long> &keys) override;
    QVector<MappedParameter *> changedParameters(const QVector<unsigned long> &keys) override;

private:
    // Owned here: filled by currentParameters as keys are asked for, deleted in the destructor.
    QMap<unsigned long, MappedParameter *> m_parameters;
};
