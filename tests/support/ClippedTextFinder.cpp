#include "ClippedTextFinder.h"

#include "widgets/IPaintedTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScrollBar>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <QToolButton>

#include <climits>


namespace {

// Rows of an item view looked at; enough for any screenful.
constexpr int MaxRowsChecked = 300;

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString pathOf(const QWidget *widget, const QWidget *window)
{
    QStringList names;
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget())
        names.prepend(nameOf(w));
    return names.join(QLatin1Char('/'));
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A caption as drawn: with a mnemonic, the underlined letter is shaped on its own, without the kerning that
// QFontMetrics counts between it and its neighbours.
QSize captionSize(const QWidget *widget, const QString &text)
{
    QSize size = widget->fontMetrics().size(Qt::TextShowMnemonic, text);
    const int mark = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
    if (mark < 0)
        return size;
    QTextLayout layout(QString(text).remove(mark, 1), widget->font());
    QTextLayout::FormatRange underline;
    underline.start = mark;
    underline.length = 1;
    underline.format.setFontUnderline(true);
    layout.setFormats({underline});
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal drawn = line.naturalTextWidth();
    size.setWidth(qMax(size.width(), qCeil(drawn)));
    return size;
}

class Walk
{
public:
    explicit Walk(QWidget *window)
        : m_window(window)
    {
    }

    QList<ClippedText> run()
    {
        const auto widgets = m_window->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            if (widget->isVisible() && widget->window() == m_window)
                check(widget);
        }
        return m_found;
    }

private:
    void check(QWidget *widget)
    {
        checkSqueezed(widget);
        if (auto *painted = dynamic_cast<IPaintedTexts *>(widget))
            checkPainted(widget, painted->paintedTexts());
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button);
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            checkGroupBox(group);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            checkLineEdit(edit);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            checkComboBox(combo);
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            checkTabBar(tabs);
        else if (auto *header = qobject_cast<QHeaderView *>(widget))
            checkHeader(header);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            checkItemView(view);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            checkShownText(plain, plain->isReadOnly(), plain->toPlainText());
        else if (auto *rich = qobject_cast<QTextEdit *>(widget))
            checkShownText(rich, rich->isReadOnly(), rich->toPlainText());
    }

    // A read-only text box shows its whole text, or, when long, ShownLines whole lines of it at least.
    void checkShownText(QAbstractScrollArea *box, bool readOnly, const QString &text)
    {
        if (!readOnly || text.isEmpty())
            return;
        // Its own scroll bar knows what is not shown.
        constexpr int ShownLines = 10;
        const QScrollBar *bar = box->verticalScrollBar();
        const int lineHeight = QFontMetrics(box->font()).lineSpacing();
        if (bar->maximum() > bar->minimum() && box->viewport()->height() < ShownLines * lineHeight)
            report(box, text.left(40), QStringLiteral("%1 more to scroll to, has %2")
                                           .arg(bar->maximum() - bar->minimum())
                                           .arg(sizeText(box->viewport()->size())));
    }

    void report(const QWidget *widget, const QString &text, const QString &reason)
    {
        m_found.append({pathOf(widget, m_window), text, reason});
    }

    // The part of the widget not hidden by its parents; a scroll area's contents count as whole, as they can
    // be scrolled to.
    QRect visibleRoom(const QWidget *widget) const
    {
        QRect room = widget->rect();
        QPoint offset(0, 0);
        const QWidget *w = widget;
        while (w != m_window && w->parentWidget()) {
            const QWidget *parent = w->parentWidget();
            auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            if (area && area->viewport() == parent)
                break;
            offset += w->pos();
            room &= parent->rect().translated(-offset);
            w = parent;
        }
        return room;
    }

    // Reports a text needing more than its room or drawn where its parents cut it off.
    void checkRoom(const QWidget *widget, const QString &text, const QSize &needed, const QRect &room,
                   Qt::Alignment alignment = Qt::AlignCenter)
    {
        if (needed.width() > room.width() || needed.height() > room.height()) {
            report(widget, text, QStringLiteral("needs %1, has %2").arg(sizeText(needed), sizeText(room.size())));
            return;
        }
        const QRect drawn = QStyle::alignedRect(widget->layoutDirection(), alignment, needed, room);
        if (!visibleRoom(widget).contains(drawn))
            report(widget, text, QStringLiteral("cut off by a parent (%1 visible of %2)")
                                     .arg(sizeText(visibleRoom(widget).size()), sizeText(widget->size())));
    }

    // A container given less room than its layout's minimum squeezes its contents onto each other or its
    // frame; a widget placed over a sibling of the same layout hides it.
    void checkSqueezed(const QWidget *widget)
    {
        if (const QLayout *layout = widget->layout()) {
            const QSize needed = layout->minimumSize();
            if (layout->sizeConstraint() != QLayout::SetNoConstraint &&
                (widget->width() < needed.width() || widget->height() < needed.height()))
                report(widget, firstText(widget), QStringLiteral("contents need %1, have %2")
                                                      .arg(sizeText(needed), sizeText(widget->size())));
        }
        const QWidget *parent = widget->parentWidget();
        if (!parent || !parent->layout() || widget->isWindow())
            return;
        for (const QObject *object : parent->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(object);
            if (!sibling || sibling == widget || !sibling->isVisible() || sibling->isWindow() || sibling < widget)
                continue;
            if (isLaidOut(parent->layout(), widget) && isLaidOut(parent->layout(), sibling) &&
                widget->geometry().intersects(sibling->geometry()))
                report(widget, firstText(widget), QStringLiteral("overlaps %1").arg(nameOf(sibling)));
        }
    }

    static bool isLaidOut(const QLayout *layout, const QWidget *widget)
    {
        if (layout->indexOf(const_cast<QWidget *>(widget)) >= 0)
            return true;
        for (int i = 0; i < layout->count(); ++i) {
            if (const QLayout *inner = layout->itemAt(i)->layout()) {
                if (isLaidOut(inner, widget))
                    return true;
            }
        }
        return false;
    }

    // What the operator would read first in the widget, to name it in a report.
    static QString firstText(const QWidget *widget)
    {
        if (auto *group = qobject_cast<const QGroupBox *>(widget))
            return group->title();
        if (auto *label = qobject_cast<const QLabel *>(widget))
            return label->text();
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            return button->text();
        for (const QLabel *label : widget->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                return label->text();
        }
        return QString();
    }

    void checkPainted(const QWidget *widget, const QVector<PaintedText> &texts)
    {
        for (const PaintedText &painted : texts) {
            if (painted.text.isEmpty())
                continue;
            const QRect bounds = widget->fontMetrics().boundingRect(painted.room, painted.flags, painted.text);
            if (!painted.room.contains(bounds) || !widget->rect().contains(painted.room))
                report(widget, painted.text,
                       QStringLiteral("needs %1 at (%2, %3), has %4 at (%5, %6) in %7")
                           .arg(sizeText(bounds.size()))
                           .arg(bounds.x())
                           .arg(bounds.y())
                           .arg(sizeText(painted.room.size()))
                           .arg(painted.room.x())
                           .arg(painted.room.y())
                           .arg(sizeText(widget->size())));
        }
    }

    void checkLabel(const QLabel *label)
    {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
            return;
        QRect room = label->contentsRect();
        const int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        QSize needed;
        // A label with a buddy draws "&x" as an underlined x.
        const int mnemonic = label->buddy() ? Qt::TextShowMnemonic : 0;
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            if (label->wordWrap())
                document.setTextWidth(room.width());
            needed = QSize(qCeil(label->wordWrap() ? document.size().width() : document.idealWidth()),
                           qCeil(document.size().height()));
        } else if (label->wordWrap()) {
            needed = label->fontMetrics()
                         .boundingRect(QRect(0, 0, room.width(), INT_MAX), Qt::TextWordWrap | mnemonic, text)
                         .size();
        } else {
            needed = mnemonic ? captionSize(label, text) : label->fontMetrics().size(0, text);
        }
        checkRoom(label, text, needed, room, label->alignment());
    }

    void checkButton(const QAbstractButton *button)
    {
        const QString text = button->text();
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QRect room;
        Qt::Alignment alignment = Qt::AlignCenter;
        if (auto *push = qobject_cast<const QPushButton *>(button)) {
            if (push->isFlat())
                option.features |= QStyleOptionButton::Flat;
            if (push->menu())
                option.features |= QStyleOptionButton::HasMenu;
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (!visibleRoom(button).contains(button->rect())) {
                report(button, text, QStringLiteral("button cut off by a parent (%1 visible of %2)")
                                         .arg(sizeText(visibleRoom(button).size()), sizeText(button->size())));
                return;
            }
        } else if (qobject_cast<const QCheckBox *>(button)) {
            room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (qobject_cast<const QRadioButton *>(button)) {
            room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            if (tool->sizeHint().width() > tool->width() || tool->sizeHint().height() > tool->height())
                report(tool, text, QStringLiteral("needs %1, has %2").arg(sizeText(tool->sizeHint()),
                                                                         sizeText(tool->size())));
            return;
        } else {
            return;
        }
        QSize needed = captionSize(button, text);
        if (!option.icon.isNull())
            needed.rwidth() += option.iconSize.width() + 4;
        checkRoom(button, text, needed, room, alignment);
    }

    void checkGroupBox(const QGroupBox *group)
    {
        const QString title = group->title();
        if (title.isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = title;
        option.lineWidth = 1;
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (group->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect room = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                                          group);
        // Measured as the styles measure a title when they place it.
        QString shown = title;
        shown.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        const QSize needed(group->fontMetrics().horizontalAdvance(shown), group->fontMetrics().height());
        if (!group->rect().contains(room))
            report(group, title, QStringLiteral("title at %1 outside the box of %2")
                                     .arg(sizeText(room.size()), sizeText(group->size())));
        else
            checkRoom(group, title, needed, room, Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Edits showing a value (spin boxes, date edits, combo boxes, read-only fields) must show all of it.
    void checkLineEdit(const QLineEdit *edit)
    {
        const bool showsValue = edit->isReadOnly() || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) ||
                                qobject_cast<QComboBox *>(edit->parentWidget());
        const QString text = edit->displayText();
        if (!showsValue || text.isEmpty())
            return;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        option.state |= QStyle::State_Sunken;
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        room = room.marginsRemoved(edit->textMargins());
        // The edit's own side margins; the text is centred in the whole height.
        room.adjust(2, 0, -2, 0);
        QSize needed = edit->fontMetrics().size(0, text);
        needed.rwidth() += 1; // the cursor, which the edit counts before it scrolls
        checkRoom(edit, text, needed, room, edit->alignment());
    }

    void checkComboBox(const QComboBox *combo)
    {
        const QString text = combo->currentText();
        if (combo->isEditable() || text.isEmpty())
            return;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        option.currentText = text;
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        option.subControls = QStyle::SC_All;
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        QSize needed = combo->fontMetrics().size(0, text);
        if (!option.currentIcon.isNull())
            needed.rwidth() += option.iconSize.width() + 4;
        checkRoom(combo, text, needed, room, Qt::AlignLeft | Qt::AlignVCenter);
    }

    void checkTabBar(const QTabBar *tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || tabs->tabText(i).isEmpty())
                continue;
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.rect = tabs->tabRect(i);
            option.text = tabs->tabText(i);
            option.shape = tabs->shape();
            option.icon = tabs->tabIcon(i);
            option.iconSize = tabs->iconSize();
            option.documentMode = tabs->documentMode();
            const QRect room = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
            const QSize needed = tabs->fontMetrics().size(Qt::TextShowMnemonic, option.text);
            if (!tabs->rect().contains(option.rect))
                report(tabs, option.text, QStringLiteral("tab outside the tab bar"));
            else
                checkRoom(tabs, option.text, needed, room);
        }
    }

    void checkHeader(const QHeaderView *header)
    {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const int hint = header->sectionSizeHint(section);
            if (hint > header->sectionSize(section))
                report(header,
                       header->model()->headerData(section, Qt::Horizontal).toString(),
                       QStringLiteral("section needs %1 px, has %2").arg(hint).arg(header->sectionSize(section)));
        }
    }

    void checkItemView(const QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        const QRect viewport = view->viewport()->rect();
        const auto *table = qobject_cast<const QTableView *>(view);
        const QModelIndex first = view->indexAt(QPoint(1, 1));
        for (int row = first.isValid() ? first.row() : 0, checked = 0;
             row < model->rowCount(view->rootIndex()) && checked < MaxRowsChecked; ++row, ++checked) {
            if (table && table->isRowHidden(row))
                continue;
            bool rowShown = false;
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                if (table && table->isColumnHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QRect cell = view->visualRect(index);
                if (!cell.intersects(viewport))
                    continue;
                rowShown = true;
                checkCell(view, index, cell, viewport);
            }
            if (!rowShown && row > first.row())
                break;
        }
    }

    void checkCell(const QAbstractItemView *view, const QModelIndex &index, const QRect &cell, const QRect &viewport)
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        // Rows and columns that no scroll bar can bring into view are lost.
        const bool noVerticalScroll = view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const bool noHorizontalScroll = view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        if ((noVerticalScroll && cell.bottom() > viewport.bottom()) ||
            (noHorizontalScroll && cell.right() > viewport.right())) {
            report(view, text, QStringLiteral("cell %1 at (%2, %3) beyond a view of %4 that cannot scroll there")
                                   .arg(sizeText(cell.size()))
                                   .arg(cell.x())
                                   .arg(cell.y())
                                   .arg(sizeText(viewport.size())));
            return;
        }
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        option.rect = cell;
        option.textElideMode = view->textElideMode();
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const int iconSize = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(iconSize, iconSize);
        const QSize needed = view->itemDelegate(index)->sizeHint(option, index);
        if (needed.width() > cell.width())
            report(view, text, QStringLiteral("cell needs %1 px, has %2").arg(needed.width()).arg(cell.width()));
    }

    QWidget *m_window;
    QList<ClippedText> m_found;
};

} // namespace

QList<ClippedText> ClippedTextFinder::find(QWidget *window)
{
    return Walk(window).run();
}

QString ClippedTextFinder::describe(const QList<ClippedText> &clipped)
{
    QStringList lines;
    for (const ClippedText &text : clipped)
        lines << QStringLiteral("%1 \"%2\": %3").arg(text.widget, text.text, text.reason);
    return lines.join(QLatin1Char('\n'));
}
