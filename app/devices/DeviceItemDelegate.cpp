#include "devices/DeviceItemDelegate.h"

#include "devices/DeviceField.h"
#include "devices/DeviceModel.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>

DeviceItemDelegate::DeviceItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void DeviceItemDelegate::onHoverIndexChanged(const QModelIndex &index)
{
    m_hoverColumn = index.row() == int(DeviceField::Name) ? index.column() : -1;
}

void DeviceItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant lamp = index.data(DeviceModel::LampRole);
    if (!lamp.isValid())
        return;
    static const QPixmap offline(QStringLiteral(":/res/squareGray.png"));
    static const QPixmap normal(QStringLiteral(":/res/squareGreen.png"));
    static const QPixmap alarm(QStringLiteral(":/res/squareRed.png"));
    const auto which = DeviceModel::Lamp(lamp.toInt());
    const QPixmap &pixmap = which == DeviceModel::Lamp::Offline ? offline
                            : which == DeviceModel::Lamp::Alarm ? alarm
                                                                : normal;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon(pixmap);
    option->decorationSize = pixmap.size();
}

void DeviceItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.isValid() || index.row() != int(DeviceField::Name) || index.column() != m_hoverColumn)
        return;
    painter->save();
    const QImage pencil(QStringLiteral(":/res/edit.png"));
    const int margin = (option.rect.height() - pencil.height()) / 2;
    painter->drawImage(QPointF(option.rect.right() - margin - pencil.width(), option.rect.top() + margin), pencil);
    painter->restore();
}

QWidget *DeviceItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return new QLineEdit(parent);
}

void DeviceItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.model()->data(index, Qt::EditRole).toString());
}

void DeviceItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, QVariant(static_cast<QLineEdit *>(editor)->text()), Qt::EditRole);
}

void DeviceItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
