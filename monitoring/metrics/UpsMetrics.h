#pragma once

#include <QByteArray>
#include <QObject>

class BusSession;
class DeviceModel;
class UnitStatusBoard;
class MetricsServer;
class ModbusModule;
class QTimer;
class UnitCounters;

// The listed units, their counters and the bus as Prometheus metrics, all named "vantrel_...". A measurement or
// state not read within the freshness window is left out, never served stale; "vantrel_ups_up" and the
// "vantrel_ups_data" state set tell why a unit's values are missing.
class UpsMetrics : public QObject
{
    Q_OBJECT

public:
    // How often the page served is made anew.
    static constexpr int RefreshInterval = 1000;

    UpsMetrics(const DeviceModel *devices, const UnitStatusBoard *statuses, const UnitCounters *counters,
               const BusSession *bus, const ModbusModule *module, QObject *parent = nullptr);

    QByteArray render() const;
    // Hands the page to the server now and every RefreshInterval, so its threads never wait for this one.
    void publishTo(MetricsServer *server);

private:
    void renderUnits(class MetricsText &page) const;
    void renderBus(class MetricsText &page) const;

    const DeviceModel *m_devices;
    const UnitStatusBoard *m_statuses;
    const UnitCounters *m_counters;
    const BusSession *m_bus;
    const ModbusModule *m_module;
    QTimer *m_timer = nullptr;
};
