#include "devices/DeviceTableView.h"

#include <QMouseEvent>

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
