#pragma once

#include "devices/UnitStatus.h"
#include "widgets/IPaintedTexts.h"

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QVector>
#include <QWidget>

class QMovie;
class QTimer;

// The mimic diagram: the power path with the flow of energy where the unit's state says energy flows, rectifier
// and inverter lamps and captions. The flow advances one frame a second.
class WdgSchemePaint : public QWidget, public IPaintedTexts
{
    Q_OBJECT

public:
    enum Mode : quint8 { Static = 0, Bypass = 1, Source = 2, Charge = 3, Discharge = 4, BypassCharge = 5 };
    // The stretches of the power path that carry energy.
    enum FlowPart {
        BypassFlow = 0x1,    // bypass input to the output
        InputFlow = 0x2,     // mains through the rectifier to the DC bus
        ChargeFlow = 0x4,    // DC bus into the battery
        DischargeFlow = 0x8, // battery onto the DC bus
        InvertorFlow = 0x10, // DC bus through the inverter to the output
    };
    Q_DECLARE_FLAGS(Flows, FlowPart)

    explicit WdgSchemePaint(QWidget *parent = nullptr);
    ~WdgSchemePaint() override;

    void setConnected(bool connected);
    void setOnline(bool online);
    // From the UPS state word: the picture sequence and whether the inverter supplies the load.
    void setUpsState(quint64 state);
    // From the UPS alarm word: rectifier (bit 63) and inverter (bit 31) faults.
    void setUpsAlarms(quint64 alarms);
    // Everything at once from the unit's status: answering, its power path and its faults.
    void setStatus(const UnitStatus &status);

    quint8 mode() const { return m_mode; }
    // What is drawn as flowing: nothing until the unit's state is known.
    Flows flows() const;
    int frame() const { return m_frame; }
    // Whether the animation runs: only while the picture is shown.
    bool isAnimating() const;
    bool isInvertorOn() const { return m_invertorOn; }
    // What the paint routine shows, by the state held.
    QString rectifierLamp() const;
    QString invertorLamp() const;
    QString flowCaption() const;
    QString outputCaption() const;
    // What the picture shows, in words: the lamps, the battery and where the output comes from; also the
    // widget's accessible description, kept up to date.
    QString description() const;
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
    bool isStateKnown() const { return isLive() && m_stateKnown; }
    bool isRectifierRunning() const;
    void resetUnlessLive();
    void takePath(const UnitStatus::PowerPath &path);
    void cutStretches();
    void updateAnimatedRect();
    // A state, alarm or connection change: the picture and its description follow.
    void stateChanged();

    bool m_connected = false;
    bool m_online = false;
    bool m_rectifierFault = false;
    bool m_invertorFault = false;
    bool m_invertorOn = true;
    // A state read before the unit stopped answering, or from another unit, is no picture of it now.
    bool m_stateKnown = false;
    UnitStatus::PowerPath m_path;
    quint8 m_mode = Static;
    int m_frame = 0;
    const QPixmap &lamp(const QString &resource);
    QTimer *m_timer;
    QVector<QMovie *> m_movies;
    // For each stretch of the path, each frame, the pieces of its rooms: decoded once, as a GIF frame is
    // otherwise decoded anew from the first at every repaint.
    QVector<QVector<QVector<QPixmap>>> m_stretchFrames;
    // The stretches that flow, in the widget: all that the animation repaints.
    QRect m_animatedRect;
    QHash<QString, QPixmap> m_lamps;
    // The captions as last measured, and the texts and font they were measured for.
    mutable QVector<PaintedText> m_captions;
    mutable QString m_captionKey;
    mutable QVector<QStaticText> m_staticCaptions;
    QPixmap m_background;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WdgSchemePaint::Flows)
