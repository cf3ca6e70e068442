#include "pages/WdgSchemePaint.h"

#include "devices/UnitStatus.h"
#include "modbus/RegisterBits.h"

#include <QGridLayout>
#include <QMovie>
#include <QPaintEvent>
#include <QStaticText>
#include <QPainter>
#include <QTimer>

namespace {

const QString GreenLamp = QStringLiteral(":/res/bigGreen.png");
const QString RedLamp = QStringLiteral(":/res/bigRed.png");
const QString GrayLamp = QStringLiteral(":/res/bigGray.png");
// Where the pictures stand in the widget.
constexpr int PictureLeft = 40;

// Each stretch of the power path, with the sequence that shows energy moving along it the right way and where
// the stretch lies in the picture.
struct FlowStretch {
    WdgSchemePaint::FlowPart part;
    WdgSchemePaint::Mode movie;
    QVector<QRect> rooms;
};

const QVector<FlowStretch> &flowStretches()
{
    static const QVector<FlowStretch> stretches = {
        {WdgSchemePaint::BypassFlow, WdgSchemePaint::Bypass, {QRect(0, 36, 448, 20), QRect(432, 36, 16, 119), QRect(436, 155, 104, 20)}},
        {WdgSchemePaint::InputFlow, WdgSchemePaint::Source, {QRect(0, 155, 302, 20)}},
        {WdgSchemePaint::ChargeFlow, WdgSchemePaint::Charge, {QRect(294, 170, 22, 36)}},
        {WdgSchemePaint::DischargeFlow, WdgSchemePaint::Discharge, {QRect(294, 160, 22, 46)}},
        {WdgSchemePaint::InvertorFlow, WdgSchemePaint::Source, {QRect(302, 155, 44, 15), QRect(414, 155, 126, 20)}},
    };
    return stretches;
}

} // namespace

WdgSchemePaint::WdgSchemePaint(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_background(QStringLiteral(":/res/scheme.png"))
{
    for (const char *resource : {":/res/scheme.png", ":/res/bypass.gif", ":/res/source.gif", ":/res/charge.gif",
                                 ":/res/discharge.gif", ":/res/bypassCharge.gif"})
        m_movies.append(new QMovie(QString::fromLatin1(resource), QByteArray(), this));
    setFixedSize(640, 350);
    auto *layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 10, 10, 10);
    cutStretches();
    setAccessibleName(tr("Power path"));
    setAccessibleDescription(description());
    connect(m_timer, &QTimer::timeout, this, &WdgSchemePaint::frameChanged);
    m_timer->setInterval(1000);
    update();
}

bool WdgSchemePaint::isAnimating() const
{
    return m_timer->isActive();
}

void WdgSchemePaint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void WdgSchemePaint::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page out of sight wakes nobody up.
    m_timer->stop();
}

WdgSchemePaint::~WdgSchemePaint() = default;

void WdgSchemePaint::setConnected(bool connected)
{
    m_connected = connected;
    resetUnlessLive();
}

void WdgSchemePaint::setOnline(bool online)
{
    m_online = online;
    resetUnlessLive();
}

void WdgSchemePaint::resetUnlessLive()
{
    if (!isLive()) {
        m_rectifierFault = false;
        m_invertorFault = false;
        m_mode = Static;
        m_stateKnown = false;
    }
    stateChanged();
}

void WdgSchemePaint::setUpsState(quint64 state)
{
    takePath(UnitStatus::PathOf(state));
    stateChanged();
}

void WdgSchemePaint::takePath(const UnitStatus::PowerPath &path)
{
    m_path = path;
    m_stateKnown = path.known;
    if (!path.known)
        m_mode = Static;
    else if (!path.mainsPresent || path.batteryTest)
        m_mode = Discharge;
    else if (path.bypassSupplies)
        m_mode = path.batteryCharging ? BypassCharge : Bypass;
    else if (path.batteryCharging)
        m_mode = Charge;
    else if (path.inputSwitchClosed)
        m_mode = Source;
    else
        m_mode = Static;
    m_invertorOn = path.inverterSupplies;
}

void WdgSchemePaint::setUpsAlarms(quint64 alarms)
{
    m_rectifierFault = alarms & BitMask(UpsAlarmBits::RectifierFault);
    m_invertorFault = alarms & BitMask(UpsAlarmBits::InvertorFault);
    stateChanged();
}

void WdgSchemePaint::setStatus(const UnitStatus &status)
{
    // Only a fresh state is a picture of the unit now.
    m_online = status.link == UnitStatus::Link::Answering && status.controllerState.has_value();
    if (!isLive()) {
        resetUnlessLive();
        return;
    }
    takePath(status.path);
    if (status.alarmsKnown) {
        m_rectifierFault = status.hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("RectifierFault"));
        m_invertorFault = status.hasAlarm(UnitAlarm::Source::Ups, QStringLiteral("InvertorFault"));
    }
    stateChanged();
}

bool WdgSchemePaint::isRectifierRunning() const
{
    return isStateKnown() && m_path.mainsPresent && m_path.rectifierOn;
}

WdgSchemePaint::Flows WdgSchemePaint::flows() const
{
    Flows flows;
    if (!isStateKnown())
        return flows;
    // The bypass carries mains; with the mains gone nothing comes through it.
    const bool bypass = m_path.bypassSupplies && m_path.mainsPresent;
    const bool invertor = m_path.inverterSupplies && !bypass;
    // A battery test runs the inverter from the battery while the mains are still there.
    const bool input = isRectifierRunning() && !m_rectifierFault && !m_path.batteryTest;
    flows.setFlag(BypassFlow, bypass);
    flows.setFlag(InputFlow, input);
    flows.setFlag(ChargeFlow, input && m_path.batteryCharging);
    flows.setFlag(DischargeFlow, invertor && !input);
    flows.setFlag(InvertorFlow, invertor);
    return flows;
}

QString WdgSchemePaint::rectifierLamp() const
{
    if (!isLive())
        return GrayLamp;
    if (m_rectifierFault)
        return RedLamp;
    return isRectifierRunning() ? GreenLamp : GrayLamp;
}

QString WdgSchemePaint::invertorLamp() const
{
    if (!isStateKnown() || !m_invertorOn)
        return GrayLamp;
    return m_invertorFault ? RedLamp : GreenLamp;
}

QString WdgSchemePaint::flowCaption() const
{
    const Flows drawn = flows();
    if (drawn & ChargeFlow)
        return tr("Charge");
    if (drawn & DischargeFlow)
        return tr("Discharge");
    return QString();
}

QString WdgSchemePaint::outputCaption() const
{
    if (!isStateKnown())
        return tr("Out");
    const Flows drawn = flows();
    if (drawn & BypassFlow)
        return tr("Bypass out");
    return drawn & InvertorFlow ? tr("Invertor out") : tr("No output");
}

void WdgSchemePaint::stateChanged()
{
    updateAnimatedRect();
    const QString text = description();
    if (text != accessibleDescription())
        setAccessibleDescription(text);
    update();
}

QString WdgSchemePaint::description() const
{
    if (!m_connected)
        return tr("Not connected");
    if (!m_online)
        return tr("The unit does not answer");
    if (!m_stateKnown)
        return tr("State not read yet");
    QStringList parts;
    if (m_rectifierFault)
        parts << tr("Rectifier fault");
    else
        parts << (isRectifierRunning() ? tr("Rectifier running") : tr("Rectifier off"));
    if (!m_invertorOn)
        parts << tr("inverter off");
    else
        parts << (m_invertorFault ? tr("inverter fault") : tr("inverter on"));
    const Flows drawn = flows();
    if (drawn & ChargeFlow)
        parts << tr("battery charging");
    else if (drawn & DischargeFlow)
        parts << tr("battery discharging");
    if (drawn & BypassFlow)
        parts << tr("output from the bypass");
    else
        parts << (drawn & InvertorFlow ? tr("output from the inverter") : tr("no output"));
    return parts.join(QStringLiteral(", "));
}

void WdgSchemePaint::frameChanged()
{
    m_frame = m_frame >= 2 ? 0 : m_frame + 1;
    if (!m_animatedRect.isEmpty())
        update(m_animatedRect);
}

QVector<PaintedText> WdgSchemePaint::paintedTexts() const
{
    // Measured again only when a text or the font changed: the picture is painted every second.
    const QStringList texts{tr("Bypass"), tr("Source"), tr("Rectifier"), tr("Invertor"), flowCaption(), outputCaption()};
    const QString key = texts.join(QLatin1Char('\n')) + QLatin1Char('\n') + font().key();
    if (key == m_captionKey)
        return m_captions;
    // Each caption keeps its place in the picture and grows to its text's size, as fonts differ.
    const QFontMetrics metrics = fontMetrics();
    const auto caption = [&](const QString &text, int x, int y, int width, Qt::Alignment alignment) {
        const QSize size = metrics.size(0, text);
        QRect room(x, y, qMax(width, size.width()), qMax(13, size.height()));
        if (alignment & Qt::AlignHCenter)
            room.moveLeft(x + (width - room.width()) / 2);
        return PaintedText{text, room, int(alignment | Qt::AlignTop)};
    };
    m_captions = {caption(texts.at(0), 45, 20, 80, Qt::AlignLeft),
                  caption(texts.at(1), 45, 140, 80, Qt::AlignLeft),
                  caption(texts.at(2), 130, 95, 80, Qt::AlignHCenter),
                  caption(texts.at(3), 380, 95, 80, Qt::AlignHCenter),
                  caption(texts.at(4), 250, 180, 90, Qt::AlignHCenter),
                  caption(texts.at(5), 500, 140, 120, Qt::AlignLeft)};
    m_captionKey = key;
    // Laid out once for every frame painted until the texts change.
    m_staticCaptions.clear();
    for (const PaintedText &caption : qAsConst(m_captions)) {
        QStaticText text(caption.text);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font());
        m_staticCaptions.append(text);
    }
    return m_captions;
}

void WdgSchemePaint::cutStretches()
{
    // Only the pieces each stretch shows are kept, cut once at construction: whole frames of every sequence
    // would hold megabytes for a few lines of dashes, and memory taken later would look like growth.
    const QVector<FlowStretch> &stretches = flowStretches();
    m_stretchFrames.resize(stretches.size());
    for (int index = 0; index < stretches.size(); ++index) {
        QMovie *movie = m_movies.at(stretches.at(index).movie);
        for (int frame = 0; frame < 3 && movie->jumpToFrame(frame); ++frame) {
            const QImage image = movie->currentImage();
            QVector<QPixmap> pieces;
            for (const QRect &room : stretches.at(index).rooms)
                pieces.append(QPixmap::fromImage(image.copy(room)));
            m_stretchFrames[index].append(pieces);
        }
    }
}

void WdgSchemePaint::updateAnimatedRect()
{
    const Flows drawn = flows();
    QRect animated;
    for (const FlowStretch &stretch : flowStretches()) {
        if (drawn & stretch.part) {
            for (const QRect &room : stretch.rooms)
                animated |= room.translated(PictureLeft, 0);
        }
    }
    m_animatedRect = animated;
}

const QPixmap &WdgSchemePaint::lamp(const QString &resource)
{
    auto found = m_lamps.find(resource);
    if (found == m_lamps.end())
        found = m_lamps.insert(resource, QPixmap(resource));
    return *found;
}

void WdgSchemePaint::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QRect picture = dirty.translated(-PictureLeft, 0).intersected(m_background.rect());
    painter.drawPixmap(picture.translated(PictureLeft, 0), m_background, picture);
    const QVector<PaintedText> captions = paintedTexts();
    // The animation's frames repaint the flowing stretches only: texts elsewhere are not laid out again.
    const auto drawCaption = [&](int index) {
        const PaintedText &caption = captions.at(index);
        if (!caption.room.intersects(dirty))
            return;
        const QStaticText &text = m_staticCaptions.at(index);
        QPointF at = caption.room.topLeft();
        if (caption.flags & Qt::AlignHCenter)
            at.rx() += (caption.room.width() - text.size().width()) / 2;
        painter.drawStaticText(at, text);
    };
    for (int i = 0; i < 4; ++i)
        drawCaption(i);
    // Each stretch that carries energy is taken from the sequence that animates it, so that the picture never
    // shows a flow the unit does not have.
    const Flows drawn = flows();
    const QVector<FlowStretch> &stretches = flowStretches();
    for (int index = 0; index < stretches.size(); ++index) {
        const QVector<QVector<QPixmap>> &frames = m_stretchFrames.at(index);
        if (!(drawn & stretches.at(index).part) || frames.isEmpty())
            continue;
        const QVector<QPixmap> &pieces = frames.at(qMin(m_frame, frames.size() - 1));
        for (int room = 0; room < pieces.size(); ++room)
            painter.drawPixmap(stretches.at(index).rooms.at(room).topLeft() + QPoint(PictureLeft, 0), pieces.at(room));
    }
    painter.drawPixmap(140, 117, lamp(rectifierLamp()));
    painter.drawPixmap(390, 117, lamp(invertorLamp()));
    for (int i = 4; i < captions.size(); ++i)
        drawCaption(i);
}
