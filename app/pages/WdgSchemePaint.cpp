#include "pages/WdgSchemePaint.h"

#include "modbus/RegisterBits.h"

#include <QGridLayout>
#include <QMovie>
#include <QPainter>
#include <QTimer>

namespace {

const QString GreenLamp = QStringLiteral(":/res/bigGreen.png");
const QString RedLamp = QStringLiteral(":/res/bigRed.png");
const QString GrayLamp = QStringLiteral(":/res/bigGray.png");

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
    }
    update();
}

void WdgSchemePaint::setUpsState(quint64 state)
{
    using namespace UpsStatusBits;
    if (!(state & BitMask(InputSupplyPowerMode)))
        m_mode = Discharge;
    else if (state & BitMask(UpsSupplyPowerBypass))
        m_mode = (state & BitMask(BatteryCharge)) ? BypassCharge : Bypass;
    else if (state & BitMask(BatteryCharge))
        m_mode = Charge;
    else if (state & BitMask(InputSwitch))
        m_mode = Source;
    else
        m_mode = Static;
    m_invertorOn = state & BitMask(UpsSupplyPowerInvertor);
    update();
}

void WdgSchemePaint::setUpsAlarms(quint64 alarms)
{
    m_rectifierFault = alarms & BitMask(UpsAlarmBits::RectifierFault);
    m_invertorFault = alarms & BitMask(UpsAlarmBits::InvertorFault);
    update();
}

QString WdgSchemePaint::rectifierLamp() const
{
    if (!isLive())
        return GrayLamp;
    return m_rectifierFault ? RedLamp : GreenLamp;
}

QString WdgSchemePaint::invertorLamp() const
{
    if (!isLive() || !m_invertorOn)
        return GrayLamp;
    return m_invertorFault ? RedLamp : GreenLamp;
}

QString WdgSchemePaint::flowCaption() const
{
    if (m_mode == Charge || m_mode == BypassCharge)
        return tr("Charge");
    if (m_mode == Discharge)
        return tr("Discharge");
    return QString();
}

QString WdgSchemePaint::outputCaption() const
{
    if (!isLive())
        return tr("Out");
    return m_mode == Bypass || m_mode == BypassCharge ? tr("Bypass out") : tr("Invertor out");
}

void WdgSchemePaint::frameChanged()
{
    m_frame = m_frame >= 2 ? 0 : m_frame + 1;
    framePixmap();
    if (!m_animatedRect.isEmpty())
        update(m_animatedRect);
}

QVector<PaintedText> WdgSchemePaint::paintedTexts() const
{
    // Each caption keeps its place in the picture and grows to its text's size, as fonts differ.
    const QFontMetrics metrics = fontMetrics();
    const auto caption = [&](const QString &text, int x, int y, int width, Qt::Alignment alignment) {
        const QSize size = metrics.size(0, text);
        QRect room(x, y, qMax(width, size.width()), qMax(13, size.height()));
        if (alignment & Qt::AlignHCenter)
            room.moveLeft(x + (width - room.width()) / 2);
        return PaintedText{text, room, int(alignment | Qt::AlignTop)};
    };
    return {caption(tr("Bypass"), 45, 20, 80, Qt::AlignLeft),
            caption(tr("Source"), 45, 140, 80, Qt::AlignLeft),
            caption(tr("Rectifier"), 130, 95, 80, Qt::AlignHCenter),
            caption(tr("Invertor"), 380, 95, 80, Qt::AlignHCenter),
            caption(flowCaption(), 250, 180, 90, Qt::AlignHCenter),
            caption(outputCaption(), 500, 140, 120, Qt::AlignLeft)};
}

const QPixmap &WdgSchemePaint::framePixmap()
{
    if (m_framesMode != m_mode) {
        m_frames.clear();
        m_framesMode = m_mode;
        if (QMovie *movie = m_movies.value(m_mode)) {
            for (int frame = 0; frame < 3 && movie->jumpToFrame(frame); ++frame)
                m_frames.append(movie->currentPixmap());
        }
        m_animatedRect = QRect();
        if (!m_frames.isEmpty()) {
            const QImage first = m_frames.first().toImage().convertToFormat(QImage::Format_ARGB32);
            for (int i = 1; i < m_frames.size(); ++i) {
                const QImage other = m_frames.at(i).toImage().convertToFormat(QImage::Format_ARGB32);
                if (other.size() != first.size()) {
                    m_animatedRect = rect();
                    break;
                }
                int left = first.width(), right = -1, top = first.height(), bottom = -1;
                for (int y = 0; y < first.height(); ++y) {
                    const auto *a = reinterpret_cast<const QRgb *>(first.constScanLine(y));
                    const auto *b = reinterpret_cast<const QRgb *>(other.constScanLine(y));
                    for (int x = 0; x < first.width(); ++x) {
                        if (a[x] != b[x]) {
                            left = qMin(left, x);
                            right = qMax(right, x);
                            top = qMin(top, y);
                            bottom = qMax(bottom, y);
                        }
                    }
                }
                if (right >= 0)
                    m_animatedRect |= QRect(QPoint(left + 40, top), QPoint(right + 40, bottom));
            }
        }
    }
    static const QPixmap none;
    return m_frames.isEmpty() ? none : m_frames.at(qMin(m_frame, m_frames.size() - 1));
}

const QPixmap &WdgSchemePaint::lamp(const QString &resource)
{
    auto found = m_lamps.find(resource);
    if (found == m_lamps.end())
        found = m_lamps.insert(resource, QPixmap(resource));
    return *found;
}

void WdgSchemePaint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(40, 0, m_background);
    const QVector<PaintedText> captions = paintedTexts();
    for (int i = 0; i < 4; ++i)
        painter.drawText(captions[i].room, captions[i].flags, captions[i].text);
    painter.drawPixmap(40, 0, framePixmap());
    painter.drawPixmap(140, 117, lamp(rectifierLamp()));
    painter.drawPixmap(390, 117, lamp(invertorLamp()));
    for (int i = 4; i < captions.size(); ++i)
        painter.drawText(captions[i].room, captions[i].flags, captions[i].text);
}
