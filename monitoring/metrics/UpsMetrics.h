#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class BusCapacity;
class BusSession;
class DeviceModel;
class UnitStatusBoard;
class MetricsServer;
class ModbusModule;
class UnitCounters;

// The listed units, their counters and the bus as Prometheus metrics, all named "vantrel_...". A measurement or
// state not read within the freshness window is left out, never served stale; "vantrel_ups_up" and the
// "vantrel_ups_data" state set tell why a unit's values are missing.
class UpsMetrics : public QObject
{
    Q_OBJECT

public:
    // How long a page made for one scrape is served to others.
    static constexpr int PageAge = 1000;

    UpsMetrics(const DeviceModel *devices, const UnitStatusBoard *statuses, const UnitCounters *counters,
               const BusSession *bus, const ModbusModule *module, QObject *parent = nullptr);

    ~UpsMetrics() override;

    // Whether the units fit the bus, for the bus's metrics.
    void setCapacity(const BusCapacity *capacity) { m_capacity = capacity; }

    QByteArray render() const;
    // The server's page is made from now on when a scraper asks for it, so nobody pays for pages nobody reads.
    void publishTo(MetricsServer *server);

private:
    void renderUnits(class MetricsText &page) const;
    void renderBus(class MetricsText &page) const;

    const DeviceModel *m_devices;
    const UnitStatusBoard *m_statuses;
    const UnitCounters *m_counters;
    const BusSession *m_bus;
    const ModbusModule *m_module;
    const BusCapacity *m_capacity = nullptr;
    QPointer<MetricsServer> m_server;
};
