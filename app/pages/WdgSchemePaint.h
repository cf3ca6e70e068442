#pragma once

#include "widgets/IPaintedTexts.h"

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

class QMovie;
class QTimer;

// The mimic diagram: the power path with the flow of energy for the UPS's mode, rectifier and inverter lamps
// and captions. The flow advances one frame a second.
class WdgSchemePaint : public QWidget, public IPaintedTexts
{
    Q_OBJECT

public:
    enum Mode : quint8 { Static = 0, Bypass = 1, Source = 2, Charge = 3, Discharge = 4, BypassCharge = 5 };

    explicit WdgSchemePaint(QWidget *parent = nullptr);
    ~WdgSchemePaint() override;

    void setConnected(bool connected);
    void setOnline(bool online);
    // From the UPS state word: the picture sequence and whether the inverter supplies the load.
    void setUpsState(quint64 state);
    // From the UPS alarm word: rectifier (bit 63) and inverter (bit 31) faults.
    void setUpsAlarms(quint64 alarms);

    quint8 mode() const { return m_mode; }
    int frame() const { return m_frame; }
    // Whether the animation runs: only while the picture is shown.
    bool isAnimating() const;
    bool isInvertorOn() const { return m_invertorOn; }
    // What the paint routine shows, by the state held.
    QString rectifierLamp() const;
    QString invertorLamp() const;
    QString flowCaption() const;
    QString outputCaption() const;
    // The captions with the room each is drawn in.
    QVector<PaintedText> paintedTexts() const override;

public slots:
    void frameChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool isLive() const { return m_connected && m_online; }
    void resetUnlessLive();

    bool m_connected = false;
    bool m_online = false;
    bool m_rectifierFault = false;
    bool m_invertorFault = false;
    bool m_invertorOn = true;
    quint8 m_mode = Static;
    int m_frame = 0;
    const QPixmap &framePixmap();
    const QPixmap &lamp(const QString &resource);
    QTimer *m_timer;
    QVector<QMovie *> m_movies;
    // The frames of the mode shown, decoded once: a GIF frame is otherwise decoded anew from the first at
    // every repaint.
    QVector<QPixmap> m_frames;
    int m_framesMode = -1;
    // Where the frames differ, in the widget: all that the animation repaints.
    QRect m_animatedRect;
    QHash<QString, QPixmap> m_lamps;
    QPixmap m_background;
};
