#pragma once

#include "nut/NutDataSource.h"

#include <QObject>

class CommandRunner;
class DeviceModel;
class UnitStatusBoard;

// The listed devices as Network UPS Tools units "ups<address>", with the standard variables made from each
// unit's status (only a fresh one: the unit is stale until it answers again). Instant commands take the
// Control page's road: one at a time per unit, followed to their outcome, logged naming the client.
class BatteryTestScheduler;

class NutDeviceSource : public QObject, public NutDataSource
{
    Q_OBJECT

public:
    // Battery test length when the client names none, in seconds (the unit takes 1 to 100).
    static constexpr int DefaultTestSeconds = 10;

    NutDeviceSource(CommandRunner *commands, const UnitStatusBoard *statuses, DeviceModel *deviceModel,
                    QObject *parent = nullptr);

    static QString UpsName(int address);
    // The address of a unit name, or 0.
    static int AddressOf(const QString &ups);
    // Put before every unit's name when one service serves several buses ("b1-" serves "b1-ups3").
    void setNamePrefix(const QString &prefix) { m_namePrefix = prefix; }
    // test.battery.start.deep asks these for a deep discharge; without them the command is not offered.
    void setDeepTests(BatteryTestScheduler *tests) { m_deepTests = tests; }
    QString namePrefix() const { return m_namePrefix; }
    QString upsName(int address) const { return m_namePrefix + UpsName(address); }
    // The address of one of this source's names, or 0.
    int addressOf(const QString &ups) const;

    QStringList upsNames() const override;
    QString description(const QString &ups) const override;
    Availability availability(const QString &ups) const override;
    QVector<Variable> variables(const QString &ups) const override;
    QString variableDescription(const QString &variable) const override;
    QStringList instantCommands(const QString &ups) const override;
    QString commandDescription(const QString &command) const override;
    void runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                           const Client &client, const CommandDone &done) override;

private:
    BatteryTestScheduler *m_deepTests = nullptr;
    CommandRunner *m_commands;
    const UnitStatusBoard *m_statuses;
    DeviceModel *m_deviceModel;
    QString m_namePrefix;
};
