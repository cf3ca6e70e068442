#pragma once

#include "history/HistoryEnvelope.h"
#include "history/HistoryEvents.h"
#include "widgets/WidgetBase.h"

#include <QDateTime>

#include <functional>
#include <memory>

class CoreManager;
class DeviceModel;
class HistoryPlot;
class HistoryWorker;
class QTimer;

namespace Ui {
class WdgHistory;
}

// The "History" page: the parameter log as a picture over any range, for one unit or several, with each unit's
// time on battery, mains failures and alarms from the event log on the same time axis, and the figures of the
// range shown. The picture is made in a worker from a frozen copy of the log.
class WdgHistory : public WidgetBase
{
    Q_OBJECT

public:
    // Zooming and panning ask for a new picture once the mouse has rested this long.
    static constexpr int SettleTime = 120;
    // A range up to now ("Last 24 hours", the whole log) is made again this often while shown, and when rows
    // arrive, so that it never ends at the moment it was chosen.
    static constexpr int FollowInterval = 60000;

    WdgHistory(SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager, CoreManager *coreManager,
               QWidget *parent = nullptr);
    ~WdgHistory() override;

    HistoryPlot *plot() const { return m_plot; }
    bool isBusy() const;
    QString figuresText() const;
    // Shows [from, to), as zooming and panning do.
    void showRange(qint64 from, qint64 to);
    // The range the controls choose.
    void showChosenRange();
    bool savePicture(const QString &fileName);
    // Whether the picture keeps up with the clock: a range up to now is shown as chosen, not zoomed or panned.
    bool isFollowingNow() const { return m_following; }
    void setFollowInterval(int milliseconds);
    // Seconds since 1970 as "now"; the system clock unless a test sets another.
    void setClock(const std::function<qint64()> &clock) { m_clock = clock; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The operator clicked an alarm's mark: the record at this position of the event log.
    void alarmChosen(int position);
    void pictureShown();
    void failureReported(int code, const QString &message);
    void noticeReported(const QString &message);

private:
    static constexpr int MaxFigureLines = 12;
    void fitFigures();
    void refillUnits();
    void onComputed(const HistoryEnvelope::Request &request, const HistoryEnvelope::Units &units,
                    const QMap<int, HistoryEvents::Unit> &happened);
    void askForName();
    QString title(const HistoryEnvelope::Request &request) const;
    QVector<int> chosenAddresses() const;
    QString unitName(int address) const;

    std::unique_ptr<Ui::WdgHistory> m_ui;
    DeviceModel *m_devices;
    CoreManager *m_core;
    HistoryPlot *m_plot;
    HistoryWorker *m_worker;
    QTimer *m_settle;
    QTimer *m_follow;
    // New rows wait this long for the ones behind them before the picture is made again.
    QTimer *m_rowsArrived;
    bool m_following = false;
    std::function<qint64()> m_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    qint64 m_pendingFrom = 0;
    qint64 m_pendingTo = 0;
    QString m_figures;
};
