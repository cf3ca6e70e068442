#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// Writes looping GIF89a animations, which Qt reads but cannot write. Frames are mapped to one fixed
// palette of 256 colours (a 6×6×6 cube and 40 greys), which suits flat artwork.
class GifWriter
{
public:
    static bool Write(const QString &path, const QVector<QImage> &frames, int delayMs);

private:
    static QByteArray compress(const QByteArray &indices, int minimumCodeSize);
};
