#include "devices/DeviceTableView.h"

#include <QMouseEvent>
#include <QScrollBar>

DeviceTableView::DeviceTableView(QWidget *parent)
    : QTableView(parent)
{
}

void DeviceTableView::mouseMoveEvent(QMouseEvent *event)
{
    emit hoverIndexChanged(indexAt(event->pos()));
    repaint();
}

bool DeviceTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        emit hoverIndexChanged(QModelIndex());
    return QTableView::viewportEvent(event);
}

int DeviceTableView::fullHeight() const
{
    int rows = 0;
    for (int row = 0; model() && row < model()->rowCount(); ++row)
        rows += rowHeight(row);
    return rows + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

QSize DeviceTableView::sizeHint() const
{
    return {QTableView::sizeHint().width(), fullHeight()};
}

QSize DeviceTableView::minimumSizeHint() const
{
    return {QTableView::minimumSizeHint().width(), fullHeight()};
}

bool DeviceTableView::event(QEvent *event)
{
    // Row heights and the scroll bar's thickness come with the style sheet.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)
        updateGeometry();
    return QTableView::event(event);
}
