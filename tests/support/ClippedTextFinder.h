#pragma once


#include <QList>
#include <QString>

class QWidget;

// A text shown with less room than it needs.
struct ClippedText
{
    QString widget; // object names from the window down, "/"-separated
    QString text;
    QString reason;
};

// Walks a window's visible widgets (labels, buttons, check boxes, group titles, line and spin edits, combo
// boxes, tab texts, header sections, item view cells and texts painted by IPaintedTexts widgets) and reports
// every text wider or taller than the room it is given, or cut off by a parent.
class ClippedTextFinder
{
public:
    static QList<ClippedText> find(QWidget *window);
    // One line per clipped text, for a test's failure message.
    static QString describe(const QList<ClippedText> &clipped);
};
