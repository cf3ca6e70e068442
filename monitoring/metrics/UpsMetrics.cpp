#include "metrics/UpsMetrics.h"

#include "bus/BusCapacity.h"
#include "bus/BusSession.h"
#include "devices/Device.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "metrics/MetricsServer.h"
#include "metrics/MetricsText.h"
#include "metrics/UnitCounters.h"
#include "modbus/ExchangeFailure.h"
#include "modbus/ModbusModule.h"
#include "util/AppInfo.h"

#include <algorithm>
#include <array>
#include <optional>
#include <functional>

namespace {

using Labels = MetricsText::Labels;

const char *const Phases[] = {"L1", "L2", "L3"};

struct Unit
{
    int address;
    const UnitCounters *counters;
    const Device *device;
    Labels labels;
    UnitStatus status;
};

} // namespace

UpsMetrics::UpsMetrics(const DeviceModel *devices, const UnitStatusBoard *statuses, const UnitCounters *counters,
                       const BusSession *bus, const ModbusModule *module, QObject *parent)
    : QObject(parent)
    , m_buses({{QString(), devices, statuses, counters, bus, module, nullptr}})
{
}

UpsMetrics::~UpsMetrics()
{
    if (m_server)
        m_server->setPageSource({}, 0);
}

void UpsMetrics::publishTo(MetricsServer *server)
{
    if (m_server && m_server != server)
        m_server->setPageSource({}, 0);
    m_server = server;
    server->setPageSource([this] { return render(); }, PageAge);
}

QByteArray UpsMetrics::render() const
{
    MetricsText page;
    page.family("vantrel_build_info", "gauge", "The program serving these metrics, always 1.");
    page.sample("vantrel_build_info", {{"version", AppInfo::Version()}}, 1);
    renderUnits(page);
    renderBus(page);
    return page.text();
}

void UpsMetrics::renderUnits(MetricsText &page) const
{
    QVector<Unit> units;
    for (const Bus &bus : m_buses) {
        const int first = units.size();
        for (int column = 0; column < bus.devices->columnCount(); ++column) {
            if (const Device *device = bus.devices->device(column)) {
                const QString ups = Device::UnitName(device->address(), bus.name);
                Labels labels;
                if (bus.name.isEmpty()) {
                    labels = {{"ups", ups}, {"address", QString::number(device->address())}};
                } else {
                    labels = {{"ups", ups},
                              {"bus", bus.name},
                              {"address", QString::number(device->address())}};
                }
                units.append({device->address(), bus.counters, device, labels, bus.statuses->status(device->address())});
            }
        }
        std::sort(units.begin() + first, units.end(),
                  [](const Unit &a, const Unit &b) { return a.address < b.address; });
    }

    page.family("vantrel_ups_info", "gauge", "A listed unit, with its name and identity as labels; always 1.");
    for (const Unit &unit : units) {
        Labels labels = unit.labels;
        labels.append({"name", unit.device->name()});
        const DeviceIdentity identity = unit.device->identity();
        using Field = DeviceIdentity::Field;
        const QPair<const char *, Field> parts[] = {{"manufacturer", Field::Manufacturer}, {"model", Field::Model},
                                                    {"serial", Field::Serial}, {"location", Field::Location},
                                                    {"battery_date", Field::BatteryDate},
                                                    {"attached_devices", Field::AttachedDevices}};
        for (const auto &part : parts) {
            if (!identity.value(part.second).isEmpty())
                labels.append({part.first, identity.value(part.second)});
        }
        page.sample("vantrel_ups_info", labels, 1);
    }

    page.family("vantrel_ups_up", "gauge", "Whether the unit's readings are fresh (1) or missing (0).");
    for (const Unit &unit : units)
        page.sample("vantrel_ups_up", unit.labels, bool(unit.status.controllerState));
    page.family("vantrel_ups_data", "gauge",
                "Why the unit's readings are served or not: fresh, stale (not read within three polling ticks) or "
                "not_connected (the bus is closed or lost); 1 for the one that holds.");
    for (const Unit &unit : units) {
        const QString state = unit.status.link == UnitStatus::Link::NotConnected ? QStringLiteral("not_connected")
                              : unit.status.controllerState                       ? QStringLiteral("fresh")
                                                                                  : QStringLiteral("stale");
        for (const char *name : {"fresh", "stale", "not_connected"}) {
            page.sample("vantrel_ups_data", unit.labels, {{"state", QString::fromLatin1(name)}},
                        state == QLatin1String(name));
        }
    }

    using Phases3 = std::array<std::optional<double>, 3>;
    const auto perPhase = [&](const char *name, const char *help, const std::function<Phases3(const UnitStatus &)> &of) {
        page.family(name, "gauge", help);
        for (const Unit &unit : units) {
            const Phases3 values = of(unit.status);
            for (int phase = 0; phase < 3; ++phase) {
                if (!values[phase])
                    continue;
                page.sample(name, unit.labels, {{"phase", QString::fromLatin1(Phases[phase])}}, *values[phase]);
            }
        }
    };
    perPhase("vantrel_ups_input_voltage_volts", "Input voltage, phase to neutral.",
             [](const UnitStatus &status) { return status.inputVolts; });
    perPhase("vantrel_ups_output_voltage_volts", "Output voltage, phase to neutral.",
             [](const UnitStatus &status) { return status.outputVolts; });
    perPhase("vantrel_ups_output_load_ratio", "Output load of the phase, as a fraction of full load.",
             [](const UnitStatus &status) {
                 Phases3 ratios;
                 for (int phase = 0; phase < 3; ++phase) {
                     if (status.loadPercent[phase])
                         ratios[phase] = *status.loadPercent[phase] * 0.01;
                 }
                 return ratios;
             });

    const auto single = [&](const char *name, const char *help,
                            const std::function<std::optional<double>(const UnitStatus &)> &of) {
        page.family(name, "gauge", help);
        for (const Unit &unit : units) {
            if (const std::optional<double> value = of(unit.status))
                page.sample(name, unit.labels, *value);
        }
    };
    single("vantrel_ups_output_frequency_hertz", "Output frequency.",
           [](const UnitStatus &status) { return status.outputHertz; });
    single("vantrel_ups_battery_charge_ratio", "Battery charge, as a fraction of full.",
           [](const UnitStatus &status) {
               return status.chargePercent ? std::optional<double>(*status.chargePercent * 0.01) : std::nullopt;
           });
    single("vantrel_ups_battery_runtime_seconds", "Back-up time left at the present load.",
           [](const UnitStatus &status) {
               return status.runtimeSeconds ? std::optional<double>(*status.runtimeSeconds) : std::nullopt;
           });
    single("vantrel_ups_battery_voltage_volts", "Battery voltage, positive and negative string together.",
           [](const UnitStatus &status) { return status.batteryVolts; });
    // From the discharge records, not from a reading: served while the unit is stale too.
    single("vantrel_battery_health_ratio",
           "Battery state of health from its discharges, as a fraction of the rated capacity; absent while unknown.",
           [](const UnitStatus &status) { return status.battery.health; });
    single("vantrel_battery_health_uncertainty_ratio", "Standard error of the battery health estimate.",
           [](const UnitStatus &status) {
               return status.battery.health ? std::optional<double>(status.battery.healthError) : std::nullopt;
           });
    single("vantrel_battery_replace_by_timestamp_seconds",
           "When the battery health is predicted to fall under 80 % (Unix time); absent while it does not fall.",
           [](const UnitStatus &status) {
               return status.battery.replaceBy.isValid()
                          ? std::optional<double>(status.battery.replaceBy.startOfDay(Qt::UTC).toSecsSinceEpoch())
                          : std::nullopt;
           });
    single("vantrel_battery_next_test_timestamp_seconds", "When the unit's next scheduled battery test is due (Unix time).",
           [](const UnitStatus &status) {
               return status.battery.nextTest.isValid()
                          ? std::optional<double>(status.battery.nextTest.toSecsSinceEpoch())
                          : std::nullopt;
           });

    page.family("vantrel_ups_status", "gauge",
                "The unit's Network UPS Tools status flags, each 1 when set; left out while the state is not fresh.");
    const QStringList allFlags = UnitStatus::AllNutFlags();
    for (const Unit &unit : units) {
        const QStringList flags = unit.status.nutFlags();
        if (flags.isEmpty())
            continue;
        for (const QString &flag : allFlags) {
            page.sample("vantrel_ups_status", unit.labels, {{"flag", flag}}, flags.contains(flag));
        }
    }

    page.family("vantrel_ups_alarm", "gauge",
                "Each alarm of the unit (source \"ups\") and of its battery monitor (source \"monitor\"), 1 while "
                "active; left out while the alarms are not fresh.");
    static const QVector<UnitAlarm> allAlarms = UnitStatus::Alarms(~quint64(0), 0xFFFF);
    static const QStringList sources = [] {
        QStringList names;
        for (const UnitAlarm &alarm : allAlarms)
            names << UnitAlarm::SourceName(alarm.source);
        return names;
    }();
    for (const Unit &unit : units) {
        if (!unit.status.alarmsKnown)
            continue;
        for (int i = 0; i < allAlarms.size(); ++i) {
            const UnitAlarm &alarm = allAlarms.at(i);
            page.sample("vantrel_ups_alarm", unit.labels, {{"alarm", alarm.identifier}, {"source", sources.at(i)}},
                        unit.status.alarms.contains(alarm));
        }
    }

    const auto counter = [&](const char *name, const char *help,
                             const std::function<double(const UnitCounters::Counts &)> &value) {
        page.family(name, "counter", help);
        for (const Unit &unit : units)
            page.sample(name, unit.labels, value(unit.counters->counts(unit.address)));
    };
    counter("vantrel_ups_transfers_to_battery_total", "Changes from another state to battery mode seen since start.",
            [](const UnitCounters::Counts &c) { return double(c.transfersToBattery); });
    counter("vantrel_ups_on_battery_seconds_total", "Time in battery mode seen since start.",
            [](const UnitCounters::Counts &c) { return c.secondsOnBattery; });
    counter("vantrel_ups_polls_total", "Presence requests of the polling sent to the unit since start.",
            [](const UnitCounters::Counts &c) { return double(c.polls); });
    page.family("vantrel_ups_poll_failures_total", "counter",
                "Presence requests of the polling that failed since start, by reason.");
    for (const Unit &unit : units) {
        const UnitCounters::Counts counts = unit.counters->counts(unit.address);
        for (int reason : ExchangeFailure::Reasons) {
            page.sample("vantrel_ups_poll_failures_total", unit.labels,
                        {{"reason", QString::fromLatin1(ExchangeFailure::Name(reason))}},
                        double(counts.failures.value(reason)));
        }
    }
}

void UpsMetrics::renderBus(MetricsText &page) const
{
    QVector<Labels> labels;
    for (const Bus &bus : m_buses) {
        labels.append({{"port", bus.session->portName()}});
        if (!bus.name.isEmpty())
            labels.last().append({"bus", bus.name});
    }
    page.family("vantrel_bus_connected", "gauge", "Whether the bus's port is open and working (1) or not (0).");
    for (int i = 0; i < m_buses.size(); ++i)
        page.sample("vantrel_bus_connected", labels[i], m_buses[i].session->state() == BusSession::State::Open);
    page.family("vantrel_bus_reconnects_total", "counter", "Times the lost port was had back since start.");
    for (int i = 0; i < m_buses.size(); ++i)
        page.sample("vantrel_bus_reconnects_total", labels[i], double(m_buses[i].session->reconnectCount()));
    if (m_buses.first().capacity) {
        page.family("vantrel_bus_round_seconds", "gauge",
                    "Time the last polling round took, from its tick until every listed unit was read; 0 before one.");
        for (int i = 0; i < m_buses.size(); ++i) {
            if (m_buses[i].capacity)
                page.sample("vantrel_bus_round_seconds", labels[i], m_buses[i].capacity->roundTime() / 1000.0);
        }
        page.family("vantrel_bus_full", "gauge",
                    "Whether the listed units do not fit the bus (1): a round outlasts the polling interval.");
        for (int i = 0; i < m_buses.size(); ++i) {
            if (m_buses[i].capacity)
                page.sample("vantrel_bus_full", labels[i], m_buses[i].capacity->fit() != BusCapacity::Fit::Fits);
        }
    }
    page.family("vantrel_bus_exchange_duration_seconds", "histogram",
                "Time from a request written to its reply taken or given up.");
    const QVector<double> bounds(ExchangeTimes::Bounds.begin(), ExchangeTimes::Bounds.end());
    for (int i = 0; i < m_buses.size(); ++i) {
        const ExchangeTimes::Snapshot times = m_buses[i].module->exchangeTimes().snapshot();
        page.histogram("vantrel_bus_exchange_duration_seconds", labels[i], bounds, times.cumulative, times.count,
                       times.sumSeconds);
    }
}
