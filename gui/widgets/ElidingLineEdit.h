#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QLineEdit>

// A line edit that, while it does not have the focus, shows a text too long for it cut in the middle, so that
// both ends of a long name stay readable; focused, it edits the whole text as a line edit does.
class MIRROXWIDGETS_EXPORT ElidingLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ElidingLineEdit(QWidget *parent = nullptr);

    // What the field shows now.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;
};
