#include "ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

ColumnFitter::ColumnFitter(QTableView *view)
    : QObject(view)
    , m_view(view)
{
    const auto watchModel = [this] {
        QAbstractItemModel *model = m_view->model();
        if (!model)
            return;
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
    };
    watchModel();
    // Only the rows in view are measured, however long the table.
    view->horizontalHeader()->setResizeContentsPrecision(0);
    view->verticalHeader()->setResizeContentsPrecision(0);
    view->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
    schedule();
}

void ColumnFitter::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        fit();
    });
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        schedule();
    return QObject::eventFilter(watched, event);
}

void ColumnFitter::fit()
{
    const QAbstractItemModel *model = m_view->model();
    // A hidden table would be measured row by row through its whole length; it is fitted when shown.
    if (!model || !m_view->isVisible())
        return;
    const QAbstractItemView *view = m_view; // the hint is public on the base
    QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (m_view->isColumnHidden(column))
            continue;
        int needed = view->sizeHintForColumn(column);
        if (header->isVisible())
            needed = qMax(needed, header->sectionSizeHint(column));
        if (needed > m_view->columnWidth(column))
            m_view->setColumnWidth(column, needed);
    }
}
