#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QObject>
#include <QVector>

class QTableView;

// Keeps a table's columns wide enough for their header and for the rows in view: a column grows when a text
// needs more room and never shrinks below the width it was given, so that what the operator widened stays.
// Fitting is coalesced to once per event-loop pass, and looks only at the rows shown.
class MIRROXWIDGETS_EXPORT ColumnFitter : public QObject
{
    Q_OBJECT

public:
    // The view's model is set and its current column widths are the smallest ones.
    explicit ColumnFitter(QTableView *view);

    // Fits at once (also done by itself when rows arrive, change or scroll into view).
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();

    QTableView *m_view;
    bool m_scheduled = false;
};
