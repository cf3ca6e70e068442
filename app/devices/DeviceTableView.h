#pragma once

#include <QModelIndex>
#include <QTableView>

// The device strip: a table view that tells which cell the mouse is over, walked with the keyboard by device.
class DeviceTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DeviceTableView(QWidget *parent = nullptr);

    // As high as all rows with room for the horizontal scroll bar, so that the state row never hides behind it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverIndexChanged(const QModelIndex &index);

protected:
    bool event(QEvent *event) override;
    // The arrow keys move the focus along the strip; Enter, Return or Space makes the focused device current.
    void keyPressEvent(QKeyEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    // Not passed on: dragging with a button held must not extend or move the selection.
    void mouseMoveEvent(QMouseEvent *event) override;
    // The mouse left the cells: none is under it, so no pencil stays drawn.
    bool viewportEvent(QEvent *event) override;

private:
    int fullHeight() const;
};
