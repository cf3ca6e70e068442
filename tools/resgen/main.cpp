// Draws the program's images: lamps, arrows, check boxes, the logo, the mimic diagram and its animations.
// Run it after changing the artwork and commit what it writes:
//     build/bin/vantrel-resgen core/res app/res

#include "GifWriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

const QColor Blue(0x00, 0xA0, 0xFF);
const QColor DarkBlue(0x00, 0x7A, 0xCC);
const QColor Ink(0x20, 0x30, 0x40);
const QColor Flow(0xFF, 0xB0, 0x00);

// Both directories are set by main before the first save and have no trailing slash added, so each
// use puts its own in front of the file name.
QString g_coreDir;
QString g_appDir;
// Counts failed image saves, failed animations and animations that cannot be read back. Nothing
// stops at a failure; main turns the total into its exit status.
int g_failures = 0;

QImage canvas(int width, int height, const QColor &fill = Qt::transparent)
{
    // A new QImage holds undefined pixels, so the fill is needed even for a transparent picture.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// The image format follows from the suffix of the name. The flag picks one directory or the other,
// never both.
void save(const QImage &image, const QString &name, bool core)
{
    for (const QString &dir : core ? QStringList{g_coreDir} : QStringList{g_appDir}) {
        if (!image.save(dir + QLatin1Char('/') + name)) {
            QTextStream(stderr) << "cannot write " << name << '\n';
            ++g_failures;
        }
    }
}

// The painter lives only inside this call, so painting has ended and the image can be returned or
// saved as soon as it comes back.
void draw(QImage &image, const std::function<void(QPainter &)> &paint)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
}

QImage lamp(int width, int height, const QColor &colour, bool square)
{
    QImage image = canvas(width, height);
    draw(image, [&](QPainter &p) {
        // The half-pixel inset centres a one-pixel outline on whole pixels, which keeps its
        // straight edges sharp.
        const QRectF box(0.5, 0.5, width - 1, height - 1);
        QLinearGradient shade(0, 0, 0, height);
        shade.setColorAt(0, colour.lighter(150));
        shade.setColorAt(0.5, colour);
        shade.setColorAt(1, colour.darker(130));
        p.setBrush(shade);
        p.setPen(QPen(colour.darker(170), 1));
        // Half the height of the inset box gives fully round ends: a lamp 16 high has a box of 15
        // and a radius of 7.5. The square lamp has a fixed radius and is drawn 3 pixels smaller on
        // each side, so a 30×30 picture shows a 23×23 lamp.
        const qreal radius = square ? 6 : height / 2.0 - 0.5;
        p.drawRoundedRect(box.adjusted(square ? 3 : 0, square ? 3 : 0, square ? -3 : 0, square ? -3 : 0), radius,
                          radius);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        // The gloss is painted last, as a translucent white strip over the upper part. On a 60×16
        // lamp it starts at (4.5, 2.5) and measures 51×5.
        p.drawRoundedRect(QRectF(box.left() + (square ? 7 : 4), box.top() + (square ? 6 : 2),
                                 box.width() - (square ? 14 : 8), box.height() / (square ? 3.5 : 3.0)),
                          3, 3);
    });
    return image;
}

QImage arrow(int width, int height, Qt::ArrowType direction, const QColor &colour)
{
    QImage image = canvas(width, height);
    draw(image, [&](QPainter &p) {
        QPolygonF shape;
        const qreal w = width, h = height;
        switch (direction) {
        case Qt::UpArrow: shape << QPointF(0.5, h - 0.5) << QPointF(w / 2, 0.5) << QPointF(w - 0.5, h - 0.5); break;
        case Qt::DownArrow: shape << QPointF(0.5, 0.5) << QPointF(w / 2, h - 0.5) << QPointF(w - 0.5, 0.5); break;
        case Qt::LeftArrow: shape << QPointF(w - 0.5, 0.5) << QPointF(0.5, h / 2) << QPointF(w - 0.5, h - 0.5); break;
        // Every direction not named above ends here and points right.
        default: shape << QPointF(0.5, 0.5) << QPointF(w - 0.5, h / 2) << QPointF(0.5, h - 0.5); break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(shape);
    });
    return image;
}

// Unknown values are not reported: a state other than checked or tristate gives an empty box, and
// a mode other than hover or pressed gives the normal look. main passes an empty mode for that.
QImage checkBox(const QString &state, const QString &mode)
{
    QImage image = canvas(13, 13);
    draw(image, [&](QPainter &p) {
        const QColor border = mode == QLatin1String("hover") ? DarkBlue : Blue;
        const QColor fill = mode == QLatin1String("pressed") ? QColor(0xA8, 0xE0, 0xFF) : Qt::white;
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, 12, 12), 2, 2);
        p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (state == QLatin1String("checked"))
            p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}));
        else if (state == QLatin1String("tristate"))
            p.fillRect(QRectF(3.5, 3.5, 6, 6), Ink);
    });
    return image;
}

QImage logo()
{
    QImage image = canvas(181, 100);
    draw(image, [&](QPainter &p) {
        // A ring broken by a lightning bolt: power kept flowing.
        p.setPen(QPen(Blue, 7, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arc
        // runs from 60° round to 360°, leaving a gap of 60° at the upper right. The bolt is drawn
        // afterwards so that it covers the ring.
        p.drawArc(QRectF(12, 14, 56, 56), 60 * 16, 300 * 16);
        QPolygonF bolt(QVector<QPointF>{QPointF(46, 8), QPointF(30, 44), QPointF(42, 44), QPointF(34, 76), QPointF(56, 36),
                       QPointF(44, 36), QPointF(54, 8)});
        p.setPen(Qt::NoPen);
        p.setBrush(Flow);
        p.drawPolygon(bolt);
        // The text is laid out in fixed boxes, the first ending at the picture's right edge (76 +
        // 105 = 181). If this font is not installed Qt substitutes another, whose widths may
        // differ, so look at the result after running on a new machine.
        QFont font(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
        p.setFont(font);
        p.setPen(DarkBlue);
        p.drawText(QRectF(76, 22, 105, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
        font.setPointSize(8);
        font.setBold(false);
        p.setFont(font);
        p.setPen(Ink);
        p.drawText(QRectF(77, 50, 104, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("UPS monitoring"));
        p.setPen(QPen(Blue, 2));
        p.drawLine(QPointF(77, 70), QPointF(172, 70));
    });
    return image;
}

// The mimic diagram, laid out for the page that draws its captions and lamps on it: the bypass line along the
// top, the source line into the rectifier, the DC link with the battery branch, the inverter, and the output to
// the right. Coordinates are the picture's own; the page draws it 40 pixels in from the left.
namespace Scheme {

// The wires below repeat the edges of these boxes as plain numbers: 95 and 165 for the rectifier,
// 345 and 415 for the inverter, 205 for the battery's top. Moving a box means changing them too.
// Branch is the battery's centre (275 + 30) and Top the centre of the bypass switch (32 + 14).
const QRectF Rectifier(95, 112, 70, 70);
const QRectF Inverter(345, 112, 70, 70);
const QRectF Battery(275, 205, 60, 55);
const QRectF BypassSwitch(225, 32, 60, 28);
constexpr qreal Line = 166;
constexpr qreal Top = 46;
constexpr qreal Branch = 305;
constexpr qreal Junction = 440;

// The order of points is the direction of flow: the dashes travel from first to last and the
// arrowhead sits on the last point. A path needs at least two points, and the last two must
// differ.
const QPolygonF MainsToRectifier(QVector<QPointF>{QPointF(5, Line), QPointF(95, Line)});
const QPolygonF RectifierToBranch(QVector<QPointF>{QPointF(165, Line), QPointF(Branch, Line)});
const QPolygonF BranchToInverter(QVector<QPointF>{QPointF(Branch, Line), QPointF(345, Line)});
const QPolygonF InverterToOutput(QVector<QPointF>{QPointF(415, Line), QPointF(536, Line)});
const QPolygonF Bypass(QVector<QPointF>{QPointF(5, Top), QPointF(Junction, Top), QPointF(Junction, Line),
                                        QPointF(536, Line)});
// The same stretch of wire in both directions, one for charging and one for discharging. The still
// picture needs only one of them.
const QPolygonF DcToBattery(QVector<QPointF>{QPointF(Branch, Line), QPointF(Branch, 205)});
const QPolygonF BatteryToDc(QVector<QPointF>{QPointF(Branch, 205), QPointF(Branch, Line)});

// The symbol is drawn with a dark pen and no brush, so closed shapes stay outlines. Saving and
// restoring the painter keeps the symbol's changes from reaching the next block, but the frame's
// own pen and brush remain set on return.
void block(QPainter &p, const QRectF &box, const std::function<void(QPainter &)> &symbol)
{
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, QColor(0xE6, 0xF6, 0xFF));
    p.setBrush(shade);
    p.setPen(QPen(DarkBlue, 2));
    p.drawRoundedRect(box, 7, 7);
    p.save();
    p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    symbol(p);
    p.restore();
}

void sine(QPainter &p, const QPointF &centre, qreal width, qreal height)
{
    QPainterPath path;
    // 24 straight pieces make one full period. The sine is subtracted because y grows downwards,
    // so the wave rises first: with a height of 9, point 6 lies 4.5 above the centre.
    for (int i = 0; i <= 24; ++i) {
        const qreal x = centre.x() - width / 2 + width * i / 24;
        const qreal y = centre.y() - height / 2 * std::sin(i / 24.0 * 2 * 3.14159265358979);
        // The first point must open the path with a move; a line there would start from the
        // origin.
        i ? path.lineTo(x, y) : path.moveTo(x, y);
    }
    p.drawPath(path);
}

// A solid line above two dashes, each a third of the width. The centre given is that of the solid
// line, so the symbol reaches 5 pixels below it.
void dc(QPainter &p, const QPointF &centre, qreal width)
{
    p.drawLine(QPointF(centre.x() - width / 2, centre.y()), QPointF(centre.x() + width / 2, centre.y()));
    p.drawLine(QPointF(centre.x() - width / 2, centre.y() + 5), QPointF(centre.x() - width / 6, centre.y() + 5));
    p.drawLine(QPointF(centre.x() + width / 6, centre.y() + 5), QPointF(centre.x() + width / 2, centre.y() + 5));
}

// The upper quarter of a converter block is left free for the page's lamp.
void converter(QPainter &p, const QRectF &box, bool acFirst)
{
    // The rectifier's 70×70 box leaves a symbol area of 58×40. A diagonal from bottom left to top
    // right splits it, with the input symbol in the upper left half and the output symbol in the
    // lower right.
    const QRectF symbol = box.adjusted(6, 26, -6, -4);
    p.drawLine(QPointF(symbol.left() + 4, symbol.bottom() - 2), QPointF(symbol.right() - 4, symbol.top() + 2));
    const QPointF first(symbol.left() + symbol.width() * 0.3, symbol.top() + symbol.height() * 0.3);
    const QPointF second(symbol.left() + symbol.width() * 0.7, symbol.top() + symbol.height() * 0.68);
    if (acFirst) {
        sine(p, first, 20, 9);
        dc(p, second, 20);
    } else {
        dc(p, first, 20);
        sine(p, second, 20, 9);
    }
}

void wire(QPainter &p, const QPolygonF &line)
{
    p.setPen(QPen(QColor(0x7F, 0xA8, 0xC8), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
}

// Transparent around the drawing: the page draws its captions on the picture and then the flow over them.
QImage background()
{
    // Must have the same size as the pictures from flow, which are laid over this one point for
    // point. The right-hand terminal reaches x = 539.5, so there is no room to spare.
    QImage image = canvas(540, 280);
    draw(image, [](QPainter &p) {
        // Wires go first: the terminals, junction dots and blocks are filled and hide the wire
        // ends beneath them. The bypass line runs straight through its switch and is covered there
        // by the block.
        for (const QPolygonF &line : {MainsToRectifier, RectifierToBranch, BranchToInverter, InverterToOutput, Bypass,
                                      DcToBattery})
            wire(p, line);
        p.setPen(QPen(DarkBlue, 2));
        p.setBrush(Qt::white);
        for (const QPointF &terminal : {QPointF(5, Line), QPointF(5, Top), QPointF(536, Line)})
            p.drawEllipse(terminal, 3.5, 3.5);
        p.setBrush(DarkBlue);
        p.drawEllipse(QPointF(Branch, Line), 3.5, 3.5);
        p.drawEllipse(QPointF(Junction, Line), 3.5, 3.5);
        block(p, Rectifier, [](QPainter &q) { converter(q, Rectifier, true); });
        block(p, Inverter, [](QPainter &q) { converter(q, Inverter, false); });
        block(p, BypassSwitch, [](QPainter &q) {
            const QPointF c = BypassSwitch.center();
            q.drawPolygon(QPolygonF(QVector<QPointF>{c + QPointF(-9, -8), c + QPointF(7, 0), c + QPointF(-9, 8)}));
            q.drawLine(c + QPointF(7, -8), c + QPointF(7, 8));
        });
        block(p, Battery, [](QPainter &q) {
            // Two cells, each a long plate with a short one 7 pixels to its right. The plates
            // stand at x = 293, 300, 309 and 316, about evenly around the branch wire at 305.
            for (int i = 0; i < 2; ++i) {
                const qreal x = Battery.left() + 18 + i * 16;
                q.drawLine(QPointF(x, Battery.top() + 12), QPointF(x, Battery.bottom() - 12));
                q.drawLine(QPointF(x + 7, Battery.top() + 20), QPointF(x + 7, Battery.bottom() - 20));
            }
        });
    });
    return image;
}

// One frame of energy flowing along the paths: bright dashes that move a third of their period per frame,
// on a transparent picture laid over the diagram.
QImage flow(const QVector<QPolygonF> &paths, int frame)
{
    QImage image = canvas(540, 280);
    draw(image, [&](QPainter &p) {
        QPen pen(Flow, 4, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
        // Dash lengths and offset are in units of the pen width. The period is (2 + 2.5) × 4 = 18
        // pixels and each frame shifts it by 1.5 × 4 = 6, so frame 3 would equal frame 0 and three
        // frames loop without a jump. The negative offset moves the dashes towards the end of the
        // path. A change to pattern, step or frame count must keep this balance.
        pen.setDashPattern({2.0, 2.5});
        pen.setDashOffset(-frame * 1.5);
        p.setPen(pen);
        for (const QPolygonF &path : paths)
            p.drawPolyline(path);
        // A second pass, so that no dash of another path is painted over an arrowhead.
        for (const QPolygonF &path : paths) {
            const QPointF end = path.last();
            const QPointF before = path.at(path.size() - 2);
            // A unit vector along the last segment, with the normal at right angles to it. For the
            // path ending at (95, 166) the direction is (1, 0), so the head has its tip there and
            // its back corners at (86, 171) and (86, 161).
            const QPointF direction = (end - before) / std::hypot(end.x() - before.x(), end.y() - before.y());
            const QPointF normal(-direction.y(), direction.x());
            p.setPen(Qt::NoPen);
            p.setBrush(Flow);
            p.drawPolygon(QPolygonF(QVector<QPointF>{end, end - direction * 9 + normal * 5, end - direction * 9 - normal * 5}));
        }
    });
    return image;
}

} // namespace Scheme

// One step of a light running over eight boxes and leaving a fading trail. The background is
// opaque, so no pixel of this animation becomes transparent in the GIF.
QImage loaderFrame(int frame)
{
    QImage image = canvas(128, 15, QColor(0xE6, 0xF6, 0xFF));
    draw(image, [&](QPainter &p) {
        for (int i = 0; i < 8; ++i) {
            // Frames since the light was on this box. Adding 13 keeps the remainder from going
            // negative: frame 0 and box 7 give 6. The cycle of 13 is the eight boxes plus the five
            // steps of the trail, so in frame 12 all boxes are dim before the light starts again.
            const int distance = (frame - i + 13) % 13;
            // Opacity falls from 255 through 210, 165 and 120 to 75, then stays at 40 so that the
            // resting boxes remain visible.
            const int alpha = distance < 5 ? 255 - distance * 45 : 40;
            QColor colour = Blue;
            colour.setAlpha(alpha);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(4 + i * 15.5, 3, 12, 9), 3, 3);
        }
    });
    return image;
}

QImage chartLegend(const QColor &colour)
{
    QImage image = canvas(32, 8);
    draw(image, [&](QPainter &p) {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 4), QPointF(30, 4));
        p.setBrush(colour);
        p.drawEllipse(QPointF(16, 4), 2.5, 2.5);
    });
    return image;
}

QImage pencil(int size)
{
    QImage image = canvas(size, size);
    draw(image, [&](QPainter &p) {
        // The shapes are given on a 16×16 grid and the scale also applies to the pen. The tip and
        // the end piece each share an edge with the body, so their corners must move together.
        p.scale(size / 16.0, size / 16.0);
        QPolygonF body(QVector<QPointF>{QPointF(3, 11), QPointF(11, 3), QPointF(13, 5), QPointF(5, 13)});
        p.setPen(QPen(Ink, 1));
        p.setBrush(Flow);
        p.drawPolygon(body);
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(3, 11), QPointF(5, 13), QPointF(2, 14)}));
        p.setBrush(QColor(0xE0, 0x60, 0x60));
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(11, 3), QPointF(12.5, 1.5), QPointF(14.5, 3.5), QPointF(13, 5)}));
    });
    return image;
}

QImage appIcon(int size)
{
    QImage image = canvas(size, size);
    draw(image, [&](QPainter &p) {
        // Drawn on a 64×64 grid, so at 32 pixels the outline of 3 becomes 1.5. The outline's outer
        // edge runs from 1.5 to 62.5 and is not cut off.
        p.scale(size / 64.0, size / 64.0);
        QRadialGradient glow(QPointF(32, 26), 36);
        glow.setColorAt(0, QColor(0xA8, 0xE0, 0xFF));
        glow.setColorAt(1, Blue);
        p.setBrush(glow);
        p.setPen(QPen(DarkBlue, 3));
        p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(Flow);
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(36, 8), QPointF(18, 36), QPointF(30, 36), QPointF(24, 58), QPointF(46, 26),
                                QPointF(34, 26), QPointF(42, 8)}));
    });
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Needed before any text is drawn, since fonts are not available without the application
    // object.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: vantrel-resgen CORE_RES_DIR APP_RES_DIR\n";
        return 2;
    }
    g_coreDir = QString::fromLocal8Bit(argv[1]);
    g_appDir = QString::fromLocal8Bit(argv[2]);
    // Creates missing parent directories as well. The result is not looked at here; a directory
    // that could not be made shows up as failed saves.
    QDir().mkpath(g_coreDir);
    QDir().mkpath(g_appDir);

    // Shared with the library's bundle.
    save(lamp(60, 16, QColor(0x9A, 0xA4, 0xAE), false), QStringLiteral("bigGray.png"), true);
    save(lamp(60, 16, QColor(0x2E, 0xC4, 0x4A), false), QStringLiteral("bigGreen.png"), true);
    save(lamp(60, 16, QColor(0xE5, 0x39, 0x35), false), QStringLiteral("bigRed.png"), true);
    save(lamp(60, 16, QColor(0xF5, 0xC2, 0x18), false), QStringLiteral("bigYellow.png"), true);
    save(lamp(30, 16, QColor(0xE5, 0x39, 0x35), false), QStringLiteral("red.png"), true);
    save(lamp(30, 16, QColor(0x9A, 0xA4, 0xAE), false), QStringLiteral("gray.png"), true);
    save(logo(), QStringLiteral("quorvel_logo.png"), true);
    const QImage scheme = Scheme::background();
    save(scheme, QStringLiteral("scheme.png"), true);

    using namespace Scheme;
    // Each animation lists the paths that carry energy in that state. Discharging leaves out mains
    // and rectifier and takes the battery path upwards; charging on bypass feeds the battery while
    // the inverter stays still.
    const QVector<QPair<QString, QVector<QPolygonF>>> sequences = {
        {QStringLiteral("source.gif"), {MainsToRectifier, RectifierToBranch, BranchToInverter, InverterToOutput}},
        {QStringLiteral("charge.gif"),
         {MainsToRectifier, RectifierToBranch, BranchToInverter, InverterToOutput, DcToBattery}},
        {QStringLiteral("discharge.gif"), {BatteryToDc, BranchToInverter, InverterToOutput}},
        {QStringLiteral("bypass.gif"), {Bypass}},
        {QStringLiteral("bypassCharge.gif"), {Bypass, MainsToRectifier, RectifierToBranch, DcToBattery}},
    };
    for (const auto &sequence : sequences) {
        QVector<QImage> frames;
        // Three frames make one full dash period in flow. At 330 ms each, the dashes advance 18
        // pixels in about a second.
        for (int frame = 0; frame < 3; ++frame)
            frames << flow(sequence.second, frame);
        // This one animation belongs to the program's directory; the others go to the library's.
        const bool core = sequence.first != QLatin1String("bypassCharge.gif");
        for (const QString &dir : core ? QStringList{g_coreDir} : QStringList{g_appDir}) {
            if (!GifWriter::Write(dir + QLatin1Char('/') + sequence.first, frames, 330))
                ++g_failures;
        }
    }
    QVector<QImage> loader;
    // The count must match the cycle length in loaderFrame, or the loop would jump. One round
    // takes 13 × 80 = 1040 ms.
    for (int frame = 0; frame < 13; ++frame)
        loader << loaderFrame(frame);
    if (!GifWriter::Write(g_coreDir + QStringLiteral("/loader.gif"), loader, 80))
        ++g_failures;

    // The program's own.
    save(lamp(30, 30, QColor(0x9A, 0xA4, 0xAE), true), QStringLiteral("squareGray.png"), false);
    save(lamp(30, 30, QColor(0x2E, 0xC4, 0x4A), true), QStringLiteral("squareGreen.png"), false);
    save(lamp(30, 30, QColor(0xE5, 0x39, 0x35), true), QStringLiteral("squareRed.png"), false);
    save(chartLegend(QColor(0x1E, 0x6F, 0xE0)), QStringLiteral("chartBlue.png"), false);
    save(chartLegend(QColor(0xE0, 0x30, 0x30)), QStringLiteral("chartRed.png"), false);
    save(chartLegend(QColor(0x20, 0xA0, 0x40)), QStringLiteral("chartGreen.png"), false);
    save(pencil(16), QStringLiteral("edit.png"), false);
    const QColor grey(0xA0, 0xA8, 0xB0);
    // The numbers in these names are not pixel sizes: up and down arrows are all 12×7 and the
    // sideways ones 7×12. Names that differ only in the number differ in colour or, for the grey
    // ones, not at all.
    save(arrow(12, 7, Qt::DownArrow, Ink), QStringLiteral("arrowDown10.png"), false);
    save(arrow(12, 7, Qt::DownArrow, grey), QStringLiteral("arrowDown10Gray.png"), false);
    save(arrow(12, 7, Qt::DownArrow, DarkBlue), QStringLiteral("arrowDown12.png"), false);
    save(arrow(12, 7, Qt::DownArrow, grey), QStringLiteral("arrowDown12Gray.png"), false);
    save(arrow(12, 7, Qt::UpArrow, Ink), QStringLiteral("arrowUp10.png"), false);
    save(arrow(12, 7, Qt::UpArrow, grey), QStringLiteral("arrowUp10Gray.png"), false);
    save(arrow(12, 7, Qt::UpArrow, DarkBlue), QStringLiteral("arrowUp12.png"), false);
    save(arrow(7, 12, Qt::LeftArrow, DarkBlue), QStringLiteral("arrowLeft12.png"), false);
    save(arrow(7, 12, Qt::RightArrow, DarkBlue), QStringLiteral("arrowRight12.png"), false);
    // Three states in three modes give nine files, such as chb_checked.png, chb_checked_hover.png
    // and chb_checked_pressed.png.
    for (const QString &state : {QStringLiteral("checked"), QStringLiteral("unchecked"), QStringLiteral("tristate")}) {
        save(checkBox(state, QString()), QStringLiteral("chb_%1.png").arg(state), false);
        save(checkBox(state, QStringLiteral("hover")), QStringLiteral("chb_%1_hover.png").arg(state), false);
        save(checkBox(state, QStringLiteral("pressed")), QStringLiteral("chb_%1_pressed.png").arg(state), false);
    }
    // The suffix selects the ICO format, so Qt's plugin for it must be installed; without it the
    // save counts as a failure.
    save(appIcon(32), QStringLiteral("quorvel.ico"), false);
    save(appIcon(128), QStringLiteral("vantrel.png"), false);

    // Read back what Qt itself will load.
    for (const QString &path : {g_coreDir + QStringLiteral("/source.gif"), g_coreDir + QStringLiteral("/loader.gif")}) {
        // Checks the result with Qt's own decoder, one flow animation and the loader, which have 3
        // and 13 frames. It must come after both are written, and it needs the GIF plugin.
        QImageReader reader(path);
        if (!reader.canRead() || reader.imageCount() < 3) {
            QTextStream(stderr) << "unreadable animation " << path << '\n';
            ++g_failures;
        }
    }
    // 0 means everything was written and read back, 1 that something failed; 2 is returned earlier
    // for missing arguments.
    return g_failures == 0 ? 0 : 1;
}
