/*
 * Encodes a list of images as one looping GIF, built whole in memory and written to disk only at
 * the end. Each pixel becomes an index into a fixed palette of 256 colours; the indices of a frame
 * then go through LZW compression and are cut into length-prefixed blocks. The first image sets
 * the size for all of them, so callers must pass frames of equal, non-zero size.
 */
#include "GifWriter.h"

#include <QFile>
#include <QHash>

#include <limits>

#include <cmath>

namespace {

// The 216 cube colours come first, then 39 greys from 8 to 236 in steps of 6, which brings the
// count to 255 and puts the last entry at index 255, where Transparent expects it.
QVector<QRgb> palette()
{
    QVector<QRgb> colours;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours << qRgb(r * 51, g * 51, b * 51);
    for (int i = 0; colours.size() < 255; ++i) {
        const int grey = 8 + i * 6;
        colours << qRgb(grey, grey, grey);
    }
    colours << qRgb(255, 255, 255); // the transparent entry
    return colours;
}

constexpr int Transparent = 255;

// The loop stops short of the transparent entry, so opaque white maps to the cube's white at 215.
// On a tie the lower index wins.
int nearest(const QVector<QRgb> &colours, QRgb colour)
{
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (int i = 0; i < Transparent; ++i) {
        const long dr = qRed(colours[i]) - qRed(colour);
        const long dg = qGreen(colours[i]) - qGreen(colour);
        const long db = qBlue(colours[i]) - qBlue(colour);
        const long distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

} // namespace

// The indices must not be empty, as the first one seeds the prefix. With a minimum size of 8,
// clear is 256, end is 257 and new strings are numbered from 258, written 9 bits wide at first.
QByteArray GifWriter::compress(const QByteArray &indices, int minimumCodeSize)
{
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    QByteArray out;
    quint32 bits = 0;
    int bitCount = 0;
    int codeSize = minimumCodeSize + 1;
    const auto put = [&](int code) {
        // Codes are packed from the lowest bit up; at most 7 bits wait here, so a 12-bit code
        // still fits.
        bits |= quint32(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    QHash<quint32, int> table;
    int next = end + 1;
    put(clear);
    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int c = quint8(indices.at(i));
        const quint32 key = (quint32(prefix) << 8) | quint32(c);
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = *found;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table.insert(key, next++);
            // The decoder's table is one entry behind, so the width grows only after a code
            // needing it is assigned: handing out 512 makes next 513, and the following code takes
            // 10 bits.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            put(clear);
            table.clear();
            next = end + 1;
            codeSize = minimumCodeSize + 1;
        }
        prefix = c;
    }
    put(prefix);
    put(end);
    if (bitCount > 0)
        out.append(char(bits & 0xFF));
    return out;
}

bool GifWriter::Write(const QString &path, const QVector<QImage> &frames, int delayMs)
{
    if (frames.isEmpty())
        return false;
    const QVector<QRgb> colours = palette();
    const int width = frames.first().width();
    const int height = frames.first().height();
    QByteArray out("GIF89a");
    putWord(out, width);
    putWord(out, height);
    out.append(char(0xF7)).append(char(0)).append(char(0)); // global table of 256 colours
    for (QRgb colour : colours)
        out.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever

    QHash<QRgb, int> cache;
    for (const QImage &frame : frames) {
        // Undoes any premultiplied alpha; otherwise the edge pixels would be matched by darkened
        // colours.
        const QImage image = frame.convertToFormat(QImage::Format_ARGB32);
        // Each frame stands alone over a cleared background; half-transparent pixels count as clear.
        out.append("\x21\xF9\x04\x09", 4);
        // GIF delays are in hundredths of a second: 330 ms is stored as 33, and anything under 10
        // ms as 0.
        putWord(out, delayMs / 10);
        out.append(char(Transparent)).append(char(0));
        out.append(char(0x2C));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, width);
        putWord(out, height);
        out.append(char(0));
        QByteArray indices;
        indices.reserve(width * height);
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(line[x]) < 128) {
                    indices.append(char(Transparent));
                    continue;
                }
                const QRgb colour = line[x] | 0xFF000000;
                auto it = cache.constFind(colour);
                if (it == cache.constEnd())
                    it = cache.insert(colour, nearest(colours, colour));
                indices.append(char(*it));
            }
        }
        out.append(char(8));
        const QByteArray data = compress(indices, 8);
        // A block's length must fit one byte: 600 bytes go out as 255, 255 and 90, and the zero
        // after the loop ends the list.
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(char(block.size())).append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
