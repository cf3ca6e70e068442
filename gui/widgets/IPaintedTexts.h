#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QRect>
#include <QString>
#include <QVector>

// A text a widget draws itself, with the room it is drawn in.
struct PaintedText
{
    QString text;
    QRect room;
    int flags = 0;
};

// Implemented by widgets that paint captions of their own, so that a clipping check can see them.
class MIRROXWIDGETS_EXPORT IPaintedTexts
{
public:
    virtual ~IPaintedTexts();
    virtual QVector<PaintedText> paintedTexts() const = 0;
};
