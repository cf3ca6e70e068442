#pragma once

#include <QModelIndex>
#include <QTableView>

// The device strip: a table view that tells which cell the mouse is over.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DeviceTableView(QWidget *parent = nullptr);

signals:
    void hoverIndexChanged(const QModelIndex &index);

protected:
    // Not passed on: dragging with a button held must not extend or move the selection.
    void mouseMoveEvent(QMouseEvent *event) override;
    // The mouse left the cells: none is under it, so no pencil stays drawn.
    bool viewportEvent(QEvent *event) override;
};
