#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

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
    void setCapacity(const BusCapacity *capacity) { m_buses.first().capacity = capacity; }

    struct Bus
    {
        // Empty for the one bus of a service that has one: its units are "ups<address>" and no label says more.
        QString name;
        const DeviceModel *devices;
        const UnitStatusBoard *statuses;
        const UnitCounters *counters;
        const BusSession *session;
        const ModbusModule *module;
        const BusCapacity *capacity;
    };
    // Serves these buses in place of the one given when made: every sample of a unit or a bus carries its bus's
    // name as the label "bus", and units are named "<bus>-ups<address>".
    void setBuses(const QVector<Bus> &buses) { m_buses = buses; }

    QByteArray render() const;
    // The server's page is made from now on when a scraper asks for it, so nobody pays for pages nobody reads.
    void publishTo(MetricsServer *server);

private:
    void renderUnits(class MetricsText &page) const;
    void renderBus(class MetricsText &page) const;

    QVector<Bus> m_buses;
    QPointer<MetricsServer> m_server;
};
