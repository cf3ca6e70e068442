#include "devices/DeviceTableView.h"

#include <QKeyEvent>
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

void DeviceTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool choose = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (choose && state() != EditingState && currentIndex().isValid() && selectionModel()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags DeviceTableView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const
{
    // Moving along the strip from the keyboard passes devices by; choosing one is done with Enter.
    if (event && event->type() == QEvent::KeyPress)
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}
