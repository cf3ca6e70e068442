/*
 * Answers a Network UPS Tools server's questions about the units in the device model: which there
 * are, how fresh their data is, what their variables hold and which commands they take. A unit
 * name is first turned into a bus address by addressOf, where 0 stands for no such unit, and that
 * address is the key into the device model, the status board and the command runner. Answers are
 * built anew from the current status at each call, so no reading is stored here. Commands go the
 * other way: their name, parameter and unit are checked before the command runner or the deep test
 * scheduler sees them, and the result comes back through the done callback.
 */
#include "nut/NutDeviceSource.h"

#include "battery/BatteryTestScheduler.h"
#include "devices/CommandRunner.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "modbus/KeyUtils.h"

#include <algorithm>
#include <cmath>

namespace {

const QString TestStart = QStringLiteral("test.battery.start");
const QString TestStop = QStringLiteral("test.battery.stop");
const QString DeepTestStart = QStringLiteral("test.battery.start.deep");
const QString LoadOff = QStringLiteral("load.off");
const QString LoadOn = QStringLiteral("load.on");

// One digit after the point, rounded: 229.96 gives "230.0". QString::number writes a dot in any
// locale, so a client can parse the text wherever the program runs.
QString tenths(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

NutDeviceSource::NutDeviceSource(CommandRunner *commands, const UnitStatusBoard *statuses, DeviceModel *deviceModel,
                                 QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_statuses(statuses)
    , m_deviceModel(deviceModel)
{
}

QString NutDeviceSource::UpsName(int address)
{
    return Device::UnitName(address);
}

// Checks a name by a round trip: the digits after "ups" are parsed, and the address must be
// written back by UpsName as the very same text. "ups3" gives 3, while "ups03" and "ups+3" also
// parse to 3 but are written back as "ups3", so they give 0.
int NutDeviceSource::AddressOf(const QString &ups)
{
    if (!ups.startsWith(QLatin1String("ups")))
        return 0;
    bool ok = false;
    const int address = ups.mid(3).toInt(&ok);
    // Only the name as UpsName writes it: no sign, no leading zero.
    return ok && UpsName(address) == ups ? address : 0;
}

// The prefix must be there when one is set: with "b1-", "b1-ups3" gives 3 and plain "ups3" gives
// 0. That keeps units of the same address on different buses apart.
int NutDeviceSource::addressOf(const QString &ups) const
{
    return ups.startsWith(m_namePrefix) ? AddressOf(ups.mid(m_namePrefix.size())) : 0;
}

QStringList NutDeviceSource::upsNames() const
{
    QVector<int> addresses;
    for (int column = 0; column < m_deviceModel->columnCount(); ++column) {
        if (const Device *device = m_deviceModel->device(column))
            addresses << device->address();
    }
    // Sorted as numbers before the names are made: as text, "ups10" would come before "ups2".
    std::sort(addresses.begin(), addresses.end());
    QStringList names;
    for (int address : addresses)
        names << upsName(address);
    return names;
}

QString NutDeviceSource::description(const QString &ups) const
{
    const Device *device = m_deviceModel->deviceByAddress(addressOf(ups));
    return device ? device->name() : QString();
}

// The link is tested first, so a unit that is not connected is reported as such and not just as
// stale. With a link, it is the controller state in the status that makes the data fresh.
NutDataSource::Availability NutDeviceSource::availability(const QString &ups) const
{
    const UnitStatus status = m_statuses->status(addressOf(ups));
    if (status.link == UnitStatus::Link::NotConnected)
        return Availability::NotConnected;
    return status.controllerState ? Availability::Fresh : Availability::Stale;
}

// Builds the variables from one copy of the unit's status, so they all belong to the same moment.
// A reading that is not known is left out and not sent as 0, which a client would take for a real
// value.
QVector<NutDataSource::Variable> NutDeviceSource::variables(const QString &ups) const
{
    const int address = addressOf(ups);
    QVector<Variable> variables;
    // Values count as numbers unless the caller says otherwise, so each text or date below has to
    // pass false.
    const auto add = [&variables](const char *name, const QString &value, bool isNumber = true) {
        variables.append({QString::fromLatin1(name), value, isNumber});
    };

    add("device.type", QStringLiteral("ups"), false);
    add("driver.name", QStringLiteral("vantrel"), false);
    // What the operator entered, as NUT drivers name it; nothing when nothing was entered.
    if (const Device *device = m_deviceModel->deviceByAddress(address)) {
        using Field = DeviceIdentity::Field;
        const DeviceIdentity identity = device->identity();
        // One identity field may go out under several names: the manufacturer becomes both
        // "device.mfr" and "ups.mfr". A new field needs a text in variableDescription as well.
        const QVector<QPair<Field, QVector<const char *>>> names = {
            {Field::Manufacturer, {"device.mfr", "ups.mfr"}},
            {Field::Model, {"device.model", "ups.model"}},
            {Field::Serial, {"device.serial", "ups.serial"}},
            {Field::Location, {"device.location"}},
            {Field::BatteryDate, {"battery.date"}},
        };
        for (const auto &entry : names) {
            const QString value = identity.value(entry.first);
            if (value.isEmpty())
                continue;
            for (const char *name : entry.second)
                add(name, value, false);
        }
    }
    const UnitStatus status = m_statuses->status(address);
    const QStringList flags = status.nutFlags();
    if (!flags.isEmpty())
        add("ups.status", flags.join(QLatin1Char(' ')), false);
    if (status.hasAlarm())
        add("ups.alarm", status.alarmIdentifiers().join(QLatin1Char(' ')), false);

    // The highest phase counts, since that one reaches its limit first: loads of 40, 75 and 60
    // give 75. With one phase unknown nothing is sent, because the missing one could be the
    // highest.
    const auto &loads = status.loadPercent;
    if (loads[0] && loads[1] && loads[2])
        add("ups.load", QString::number(std::max({*loads[0], *loads[1], *loads[2]})));
    if (status.chargePercent)
        add("battery.charge", QString::number(*status.chargePercent));
    if (status.runtimeSeconds)
        add("battery.runtime", QString::number(*status.runtimeSeconds));
    if (status.batteryVolts)
        add("battery.voltage", tenths(*status.batteryVolts));
    // The thresholds the LB flag follows.
    add("battery.charge.low", QString::number(m_statuses->lowCharge()));
    // The board's limit is multiplied by 60 because the variable is in seconds: 5 minutes go out
    // as 300.
    add("battery.runtime.low", QString::number(m_statuses->lowBackupTime() * 60));
    // Vendor variables: what the discharge records tell of the battery.
    if (status.battery.health) {
        // Health and its error are fractions, sent as whole percents: 0.873 gives 87. The error
        // and the replacement date hang on the health estimate, so they are left out when there is
        // none.
        add("vantrel.battery.health", QString::number(std::lround(*status.battery.health * 100)));
        add("vantrel.battery.health.error", QString::number(std::lround(status.battery.healthError * 100)));
        if (status.battery.replaceBy.isValid())
            add("vantrel.battery.replace.date", status.battery.replaceBy.toString(Qt::ISODate), false);
    }
    if (status.battery.nextTest.isValid())
        add("vantrel.battery.test.next", status.battery.nextTest.toString(Qt::ISODate), false);
    if (status.battery.lastTestDrop)
        add("vantrel.battery.test.drop", tenths(*status.battery.lastTestDrop));
    const QString testResult = status.testResult();
    if (!testResult.isEmpty()) {
        add("ups.test.result", testResult, false);
        // A result may be known without its time; then it goes out without a date.
        const QDateTime at = status.testDate();
        if (at.isValid())
            add("ups.test.date", at.toString(Qt::ISODate), false);
    }

    // input.voltage and output.voltage: the mean of the three phases, as three-phase drivers give it, only
    // while all three are known.
    const auto mean = [](const std::array<std::optional<double>, 3> &phases) -> std::optional<double> {
        if (!phases[0] || !phases[1] || !phases[2])
            return std::nullopt;
        // For instance 229, 231 and 236 give 232, sent as "232.0".
        return (*phases[0] + *phases[1] + *phases[2]) / 3;
    };
    if (const auto input = mean(status.inputVolts))
        add("input.voltage", tenths(*input));
    if (const auto output = mean(status.outputVolts))
        add("output.voltage", tenths(*output));
    add("input.phases", QStringLiteral("3"));
    const char *const inputs[] = {"input.L1-N.voltage", "input.L2-N.voltage", "input.L3-N.voltage"};
    const char *const outputs[] = {"output.L1-N.voltage", "output.L2-N.voltage", "output.L3-N.voltage"};
    const char *const powers[] = {"output.L1.power.percent", "output.L2.power.percent", "output.L3.power.percent"};
    // Each phase stands for itself here, unlike the mean above: with L2 unknown, L1 and L3 are
    // still sent while input.voltage is missing.
    for (int phase = 0; phase < 3; ++phase) {
        if (status.inputVolts[phase])
            add(inputs[phase], tenths(*status.inputVolts[phase]));
    }
    add("output.phases", QStringLiteral("3"));
    for (int phase = 0; phase < 3; ++phase) {
        if (status.outputVolts[phase])
            add(outputs[phase], tenths(*status.outputVolts[phase]));
    }
    if (status.outputHertz)
        add("output.frequency", tenths(*status.outputHertz));
    if (const auto input = status.inputHertz())
        add("input.frequency", tenths(*input));
    for (int phase = 0; phase < 3; ++phase) {
        if (loads[phase])
            add(powers[phase], QString::number(*loads[phase]));
    }
    return variables;
}

QString NutDeviceSource::variableDescription(const QString &variable) const
{
    // Built once, at the first call, so the units that KeyUtils names are fixed in the texts from
    // then on.
    static const QHash<QString, QString> descriptions = {
        {QStringLiteral("device.type"), QStringLiteral("Device type")},
        {QStringLiteral("driver.name"), QStringLiteral("Driver name")},
        {QStringLiteral("device.mfr"), QStringLiteral("Device manufacturer")},
        {QStringLiteral("device.model"), QStringLiteral("Device model")},
        {QStringLiteral("device.serial"), QStringLiteral("Device serial number")},
        {QStringLiteral("device.location"), QStringLiteral("Device physical location")},
        {QStringLiteral("ups.mfr"), QStringLiteral("UPS manufacturer")},
        {QStringLiteral("ups.model"), QStringLiteral("UPS model")},
        {QStringLiteral("ups.serial"), QStringLiteral("UPS serial number")},
        {QStringLiteral("battery.date"), QStringLiteral("Battery installation date")},
        {QStringLiteral("ups.status"), QStringLiteral("UPS status")},
        {QStringLiteral("ups.alarm"), QStringLiteral("UPS alarms")},
        {QStringLiteral("ups.load"), QStringLiteral("Load on UPS (percent of full)")},
        {QStringLiteral("battery.charge"), QStringLiteral("Battery charge (percent of full)")},
        {QStringLiteral("battery.runtime"), QStringLiteral("Battery runtime (seconds)")},
        {QStringLiteral("battery.voltage"),
         QStringLiteral("Battery voltage (%1)").arg(KeyUtils::unitOf(Keys::PositiveVoltage))},
        {QStringLiteral("battery.charge.low"), QStringLiteral("Remaining battery level when UPS switches to LB (percent)")},
        {QStringLiteral("battery.runtime.low"), QStringLiteral("Remaining battery runtime when UPS switches to LB (seconds)")},
        {QStringLiteral("ups.test.result"), QStringLiteral("Results of last self test")},
        {QStringLiteral("ups.test.date"), QStringLiteral("Date of last self test")},
        {QStringLiteral("vantrel.battery.health"),
         QStringLiteral("Battery state of health from its discharges (percent of rated capacity)")},
        {QStringLiteral("vantrel.battery.health.error"), QStringLiteral("Standard error of the battery health (percent)")},
        {QStringLiteral("vantrel.battery.replace.date"), QStringLiteral("Date the battery health is predicted under 80 percent")},
        {QStringLiteral("vantrel.battery.test.next"), QStringLiteral("Date and time of the next scheduled battery test")},
        {QStringLiteral("vantrel.battery.test.drop"), QStringLiteral("Battery voltage drop in the last test (V)")},
        {QStringLiteral("input.voltage"),
         QStringLiteral("Input voltage, mean of the phases (%1)").arg(KeyUtils::unitOf(Keys::InVoltageA))},
        {QStringLiteral("output.voltage"),
         QStringLiteral("Output voltage, mean of the phases (%1)").arg(KeyUtils::unitOf(Keys::OutVoltageA))},
        {QStringLiteral("input.phases"), QStringLiteral("Input phases")},
        {QStringLiteral("input.frequency"),
         QStringLiteral("Input line frequency, while the output follows it (%1)").arg(KeyUtils::unitOf(Keys::OutFrequency))},
        {QStringLiteral("output.phases"), QStringLiteral("Output phases")},
        {QStringLiteral("output.frequency"),
         QStringLiteral("Output frequency (%1)").arg(KeyUtils::unitOf(Keys::OutFrequency))},
    };
    // The variables of single phases are not in the table but are known by their endings:
    // "input.L2-N.voltage" and "output.L2-N.voltage" share one text. Any other name missing from
    // the table gives an empty description.
    if (variable.endsWith(QLatin1String("-N.voltage")))
        return QStringLiteral("Phase to neutral voltage (%1)").arg(KeyUtils::unitOf(Keys::InVoltageA));
    if (variable.endsWith(QLatin1String(".power.percent")))
        return QStringLiteral("Phase load (percent of full)");
    return descriptions.value(variable);
}

QStringList NutDeviceSource::instantCommands(const QString &ups) const
{
    Q_UNUSED(ups)
    QStringList commands{LoadOff, LoadOn, TestStart, TestStop};
    // The same condition is tested in runInstantCommand, so a command that is not listed is not
    // run either.
    if (m_deepTests)
        commands << DeepTestStart;
    return commands;
}

QString NutDeviceSource::commandDescription(const QString &command) const
{
    // The deep test has its text here even while instantCommands does not list it.
    static const QHash<QString, QString> descriptions = {
        {TestStart, QStringLiteral("Start a battery test (optional length in seconds, 1 to 100)")},
        {TestStop, QStringLiteral("Stop a battery test")},
        {DeepTestStart, QStringLiteral("Start a deep battery test (tests back to back until the charge is low)")},
        {LoadOff, QStringLiteral("Turn off the inverter")},
        {LoadOn, QStringLiteral("Turn on the inverter")},
    };
    return descriptions.value(command);
}

// Checks the command and its parameter, then the unit, and only then acts. A refusal calls done
// before this method returns; a command that was sent calls it later, from the callback given to
// the command runner.
void NutDeviceSource::runInstantCommand(const QString &ups, const QString &command, const QString &parameter,
                                        const Client &client, const CommandDone &done)
{
    const int address = addressOf(ups);
    using Command = CommandRunner::Command;
    // The starting value is a mere placeholder: each branch that leads to the command runner sets
    // its own command, and a deep test returns before this is used.
    Command given = Command::InvertorOn;
    int value = 0;
    bool deep = false;
    if (command == TestStart) {
        given = Command::StartBatteryTest;
        value = DefaultTestSeconds;
        if (!parameter.isEmpty()) {
            bool ok = false;
            value = parameter.toInt(&ok);
            // Both ends are allowed. "0", "101" and "ten" are refused here, while an absent
            // parameter has already become DefaultTestSeconds.
            if (!ok || value < 1 || value > 100) {
                done(CommandResult::InvalidArgument, tr("the test length is 1 to 100 seconds"));
                return;
            }
        }
    } else if (!parameter.isEmpty()) {
        // Reached by any command other than the plain battery test, even an unknown one: its
        // parameter is refused before its name is looked at.
        done(CommandResult::InvalidArgument, tr("%1 takes no parameter").arg(command));
        return;
    } else if (command == DeepTestStart && m_deepTests) {
        deep = true;
    } else if (command == TestStop) {
        given = Command::StopBatteryTest;
    } else if (command == LoadOff) {
        given = Command::InvertorOff;
    } else if (command == LoadOn) {
        given = Command::InvertorOn;
    } else {
        // A deep test asked for without a scheduler also ends here, as if the command did not
        // exist.
        done(CommandResult::Failed, tr("unknown command %1").arg(command));
        return;
    }
    // Stops a well-formed name whose unit is not in the device model, before anything is sent to
    // its address.
    if (!m_deviceModel->deviceByAddress(address)) {
        done(CommandResult::Failed, tr("no unit %1").arg(ups));
        return;
    }
    // Tells who gave the command and by which way; the command runner and the deep test scheduler
    // are given the same details.
    CommandRunner::Requester requester;
    requester.via = CommandRunner::Requester::Via::Nut;
    requester.user = client.user;
    requester.peer = client.peer;
    if (deep) {
        QString refusal;
        // Done means here that the deep test has begun, not that it is over. When it is refused,
        // the scheduler's reason goes to the client.
        const bool begun = m_deepTests->requestDeepTest(address, requester, &refusal);
        done(begun ? CommandResult::Done : CommandResult::Failed, refusal);
        return;
    }
    // The callback takes its own copy of done, because it may run after this method has returned.
    // It must not be called when run returns false, or the client would be answered twice.
    const bool sent = m_commands->run(address, given, value, requester, [done](bool taken, const QString &error) {
        done(taken ? CommandResult::Done : CommandResult::Failed, error);
    });
    if (!sent)
        done(CommandResult::Failed, tr("another command to the unit is under way"));
}
