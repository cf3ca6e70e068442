#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>

class QWidget;

// Lets the fixed sizes of forms grow with the text they hold. The forms are drawn for the default font; with a
// larger one (font DPI 120 or 144, or a larger system font) a fixed-width button or label would cut its text.
// A widget whose width or height is fixed, or capped, gets at least the room its text and style ask for; the
// size it was given stays its smallest, so nothing shrinks below the form. Containers follow their contents,
// and the windows' minimum sizes follow the layouts.
//
// Installed on the application, it fits every widget as it is shown and whenever a layout asks again (a text
// that changed).
class MIRROXWIDGETS_EXPORT FixedSizeFitter : public QObject
{
    Q_OBJECT

public:
    explicit FixedSizeFitter(QObject *parent = nullptr);

    // The widget and everything in it, innermost first, then the containers it lies in.
    static void fit(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void fitTree(QWidget *widget);
    // True when the widget's least or largest size changed.
    static bool fitOne(QWidget *widget);
};
