#pragma once

#include "widgets/WidgetBase.h"

#include <QMap>
#include <QVector>

#include <memory>

class DeviceModel;
class QCPGraph;
class QCustomPlot;

namespace Ui {
class WdgCharts;
}

// The "Charts" page: the input and output phase voltages of every listed device as they arrive, the current
// device's over the last minute.
class WdgCharts : public WidgetBase
{
    Q_OBJECT

public:
    // Points older than this are dropped, so that weeks of monitoring keep memory bounded.
    static constexpr double KeptSeconds = 24 * 60 * 60;
    static constexpr double WindowSeconds = 60;

    WdgCharts(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager, QWidget *parent = nullptr);
    ~WdgCharts() override;

    QCustomPlot *inputPlot() const;
    QCustomPlot *outputPlot() const;
    // The three phase graphs of an address in a chart; empty before its first sample.
    QVector<QCPGraph *> graphs(QCustomPlot *plot, int address) const;

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;

protected:
    void registerAll() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Graphs = QMap<int, QVector<QCPGraph *>>;

    void addSample(QCustomPlot *plot, Graphs &graphs, int phase, int address, double value);
    // 180 to 300 V while every shown sample of the window lies there; down to 0 V (or up past 300 V) when one
    // does not, so that a mains failure stays on the chart.
    static void fitVerticalRange(QCustomPlot *plot);
    // Makes visible exactly the address's graphs of one chart.
    void showAddress(const Graphs &graphs, int address);
    void ensureGraphs(int address);
    // The chart's latest values as text, for a screen reader.
    void describe(QCustomPlot *plot);
    void hideAll();
    static void setUpPlot(QCustomPlot *plot);
    // Draws the chart once the event loop is free, and only while someone can see it: a hidden page or a
    // minimised window costs no drawing, and catches up when shown.
    void redraw(QCustomPlot *plot);
    bool isSeen() const;
    void catchUp();

    std::unique_ptr<Ui::WdgCharts> m_ui;
    DeviceModel *m_deviceModel;
    Graphs m_inputGraphs;
    Graphs m_outputGraphs;
    bool m_behind = false;
    QObject *m_watchedWindow = nullptr;
};
