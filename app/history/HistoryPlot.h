#pragma once

#include "history/HistoryEnvelope.h"
#include "history/HistoryEvents.h"

#include <QColor>
#include <QMap>
#include <QSharedPointer>
#include <QObject>
#include <QString>

#include <memory>

class HistoryTicker;
class QCPTextElement;
class QCustomPlot;
class QMouseEvent;

// The history picture on a QCustomPlot: per unit, in a colour of its own, the mean of each pixel column as a line
// within the band of its minimum and maximum, broken where the unit has no values; the unit's time on battery
// shaded and its mains failures as a bar along the top; its alarms as marks whose tool tip names them. The time
// axis zooms with the wheel and pans by dragging; a double click asks for the range chosen again. From the
// keyboard, with the picture focused: + and - zoom, the left and right arrows pan, Home goes back.
class HistoryPlot : public QObject
{
    Q_OBJECT

public:
    explicit HistoryPlot(QCustomPlot *plot, QObject *parent = nullptr);
    ~HistoryPlot() override;

    struct Unit
    {
        int address = 0;
        QString name;
    };

    // The time axis shows [from, to) without asking for new data.
    void setRange(qint64 from, qint64 to);
    void setTitle(const QString &title);
    void show(const HistoryEnvelope::Request &request, const HistoryEnvelope::Units &envelopes,
              const QMap<int, HistoryEvents::Unit> &events, const QVector<Unit> &units, const QString &quantity);
    void clear();

    static QColor ColourOf(int index);
    // Writes the picture as PNG, PDF or SVG by the name's suffix; false with the reason otherwise.
    bool save(const QString &fileName, QString *error) const;

    // The tool tip of the alarm marks near a point of the plot; empty when there are none.
    QString alarmsNear(const QPoint &point, QVector<int> *positions = nullptr) const;

signals:
    // The time axis was zoomed or dragged to [from, to).
    void viewChanged(qint64 from, qint64 to);
    void resetRequested();
    // An alarm mark was clicked: the record at this position of the event log.
    void alarmChosen(int position);

private:
    struct Mark
    {
        qint64 time;
        int address;
        LogEvent event;
        int position;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    // The time axis shows factor times as much around its middle, or moves by a share of what it shows.
    // The time of the newest point drawn; minus infinity without any.
    double newestKey() const;
    void zoomBy(double factor);
    void panBy(double share);
    void onMouseMove(QMouseEvent *event);
    void onMousePress(QMouseEvent *event);
    // Spans as a filled band between top and bottom (fractions of the plot's height from its top); pixel: the
    // time one pixel column covers.
    void drawSpans(const QVector<HistoryEvents::Span> &spans, double pixel, const QColor &colour, double top,
                   double bottom, int alpha);

    QCustomPlot *m_plot;
    QSharedPointer<HistoryTicker> m_ticker;
    QCPTextElement *m_title = nullptr;
    // Each unit's alarms in time order, as the log has them.
    QMap<int, QVector<Mark>> m_marks;
    QMap<int, QString> m_names;
    bool m_settingRange = false;
};
