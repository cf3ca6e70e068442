#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// Writes looping GIF89a animations, which Qt reads but cannot write. Frames are mapped to one fixed
// palette (a 6×6×6 cube and greys, which suits flat artwork) with one transparent entry.
class GifWriter
{
public:
    static bool Write(const QString &path, const QVector<QImage> &frames, int delayMs);

private:
    static QByteArray compress(const QByteArray &indices, int minimumCodeSize);
};
