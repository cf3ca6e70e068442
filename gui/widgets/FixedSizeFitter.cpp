#include "FixedSizeFitter.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <climits>

namespace {

// The sizes the form gave, kept on the widget the first time it is fitted.
const char *const DesignMinimum = "_fitterDesignMinimum";
const char *const DesignMaximum = "_fitterDesignMaximum";

bool isText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty() && label->pixmap(Qt::ReturnByValue).isNull() && !label->movie();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return !button->text().isEmpty();
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Every text the spin box may show: its value now, its ends and its special text.
QStringList spinTexts(const QAbstractSpinBox *spin)
{
    QStringList texts{spin->text(), spin->specialValueText()};
    if (auto *integer = qobject_cast<const QSpinBox *>(spin)) {
        for (int value : {integer->minimum(), integer->maximum()})
            texts << integer->prefix() + QLocale().toString(value) + integer->suffix();
    } else if (auto *real = qobject_cast<const QDoubleSpinBox *>(spin)) {
        for (double value : {real->minimum(), real->maximum()})
            texts << real->prefix() + QLocale().toString(value, 'f', real->decimals()) + real->suffix();
    } else if (auto *date = qobject_cast<const QDateTimeEdit *>(spin)) {
        texts << QLocale().toString(date->maximumDateTime(), date->displayFormat());
    }
    return texts;
}

// A spin box's width is its edit's room and what its frame and buttons take; sizeHint() counts the buttons but
// not every style sheet's paddings, so the edit as laid out is measured.
int spinWidth(QAbstractSpinBox *spin)
{
    auto *edit = spin->findChild<QLineEdit *>();
    if (!edit || !spin->testAttribute(Qt::WA_Resized) || edit->width() <= 0)
        return spin->sizeHint().width();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .marginsRemoved(edit->textMargins());
    int text = 0;
    for (const QString &shown : spinTexts(spin))
        text = qMax(text, edit->fontMetrics().horizontalAdvance(shown));
    // The edit's side margins and its cursor.
    const int want = text + 2 * 2 + 1;
    return qMax(spin->sizeHint().width(), spin->width() + want - room.width());
}

// The room a caption with a mnemonic ("&To") takes as drawn: the underlined letter is shaped apart from its
// neighbours, so a kerned pair is drawn wider than QFontMetrics, and so sizeHint(), measure it.
int mnemonicExtra(const QWidget *widget, const QString &text)
{
    // Most texts have none: values shown change many times a minute, and this runs for each change.
    if (!text.contains(QLatin1Char('&')))
        return 0;
    static const QRegularExpression marked(QStringLiteral("&[^&]"));
    const int mark = text.indexOf(marked);
    if (mark < 0)
        return 0;
    QString plain = text;
    plain.remove(mark, 1);
    QTextLayout layout(plain, widget->font());
    QTextLayout::FormatRange underlined;
    underlined.start = mark;
    underlined.length = 1;
    underlined.format.setFontUnderline(true);
    layout.setFormats({underlined});
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qMax(0, qCeil(line.naturalTextWidth()) - widget->fontMetrics().size(Qt::TextShowMnemonic, text).width());
}

QString captionOf(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->buddy() && !Qt::mightBeRichText(label->text()) ? label->text() : QString();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return QString();
}

bool isWrapped(const QWidget *widget)
{
    auto *label = qobject_cast<const QLabel *>(widget);
    return label && label->wordWrap() && isText(label);
}

// A wrapping label needs its longest word on a line, and at its width the height of all its lines: the layouts
// count neither.
QSize wrappedRoom(QLabel *label)
{
    int word = 0;
    if (!Qt::mightBeRichText(label->text())) {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const auto words = label->text().split(spaces, Qt::SkipEmptyParts);
        for (const QString &part : words)
            word = qMax(word, label->fontMetrics().horizontalAdvance(part));
        const int margins = 2 * label->margin() + qMax(label->indent(), 0) + label->contentsMargins().left() +
                            label->contentsMargins().right() + 2 * label->frameWidth();
        word += margins + 1;
    }
    // Measured from the text itself: the label's heightForWidth() counts its minimum height, which this sets.
    int height = 0;
    if (label->testAttribute(Qt::WA_Resized)) {
        const int margin = label->margin();
        const int width = label->contentsRect().width() - 2 * margin - qMax(label->indent(), 0);
        int lines = 0;
        if (Qt::mightBeRichText(label->text())) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            document.setTextWidth(width);
            lines = qCeil(document.size().height());
        } else {
            lines = label->fontMetrics()
                        .boundingRect(QRect(0, 0, qMax(width, 1), INT_MAX), Qt::TextWordWrap | label->alignment(),
                                      label->text())
                        .height();
        }
        height = lines + 2 * margin + label->height() - label->contentsRect().height();
    }
    return {word, height};
}

// The room the widget's text or contents need (an empty size for widgets this does not judge), and whether it is
// a floor even where the extent is free: layouts go by sizeHint(), which misses a spin box's paddings, a
// wrapping label's longest word and lines, and a mnemonic's kerning.
struct Room
{
    QSize size;
    bool measured = false;
};

Room needed(QWidget *widget)
{
    // A scroll area shows what does not fit by scrolling; a view's rows are fitted by their own means.
    if (qobject_cast<QAbstractScrollArea *>(widget))
        return {};
    if (isText(widget)) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->wordWrap())
            return {wrappedRoom(label), true};
        QSize hint = widget->sizeHint();
        auto *spin = qobject_cast<QAbstractSpinBox *>(widget);
        if (spin)
            hint.setWidth(spinWidth(spin));
        const int extra = mnemonicExtra(widget, captionOf(widget));
        hint.rwidth() += extra;
        return {hint, spin || extra > 0};
    }
    if (widget->layout() && !widget->isWindow())
        return {widget->minimumSizeHint(), false};
    return {};
}

} // namespace

FixedSizeFitter::FixedSizeFitter(QObject *parent)
    : QObject(parent)
{
}

void FixedSizeFitter::fit(QWidget *widget)
{
    if (!widget)
        return;
    widget->ensurePolished();
    fitTree(widget);
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        fitOne(parent);
    // A window's minimum height is taken at no particular width; wrapped texts at the width it has may need more.
    QLayout *layout = widget->layout();
    if (widget->isWindow() && layout && layout->hasHeightForWidth()) {
        const int height = layout->totalHeightForWidth(widget->width());
        if (height > widget->height())
            widget->resize(widget->width(), height);
    }
}

void FixedSizeFitter::fitTree(QWidget *widget)
{
    const auto children = widget->children();
    for (QObject *child : children) {
        auto *inner = qobject_cast<QWidget *>(child);
        if (inner && !inner->isWindow())
            fitTree(inner);
    }
    fitOne(widget);
}

bool FixedSizeFitter::fitOne(QWidget *widget)
{
    if (!widget->property(DesignMinimum).isValid()) {
        widget->setProperty(DesignMinimum, widget->minimumSize());
        widget->setProperty(DesignMaximum, widget->maximumSize());
    }
    const QSize designMinimum = widget->property(DesignMinimum).toSize();
    const QSize designMaximum = widget->property(DesignMaximum).toSize();
    const Room room = needed(widget);
    if (!room.size.isValid())
        return false;
    QSize minimum = designMinimum;
    QSize maximum = designMaximum;
    // A fixed extent grows to the room needed; a capped one lets the room in; a free one is the layout's, but for
    // a measured floor. Only a wrapping text measures its height.
    const bool wrapped = isWrapped(widget);
    const auto grow = [](int &low, int &high, int want, int designLow, int designHigh, bool floor) {
        if (designHigh >= QWIDGETSIZE_MAX) {
            if (floor && want > designLow)
                low = want;
            return;
        }
        if (want <= designHigh)
            return;
        if (designLow == designHigh)
            low = want;
        high = want;
    };
    grow(minimum.rwidth(), maximum.rwidth(), room.size.width(), designMinimum.width(), designMaximum.width(),
         room.measured);
    grow(minimum.rheight(), maximum.rheight(), room.size.height(), designMinimum.height(), designMaximum.height(),
         wrapped);
    bool changed = false;
    if (minimum != widget->minimumSize()) {
        widget->setMinimumSize(minimum);
        changed = true;
    }
    if (maximum != widget->maximumSize()) {
        widget->setMaximumSize(maximum);
        changed = true;
    }
    return changed;
}

bool FixedSizeFitter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!watched->isWidgetType() || (type != QEvent::Show && type != QEvent::LayoutRequest && type != QEvent::Resize))
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (type == QEvent::Resize) {
        // A wrapping text given another width takes another number of lines.
        if (isWrapped(widget) && widget->isVisible() &&
            static_cast<QResizeEvent *>(event)->size().width() != static_cast<QResizeEvent *>(event)->oldSize().width())
            fitOne(widget);
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::Show) {
        // Children are shown before their parent, so the parent sees them fitted.
        if (widget->isWindow())
            fit(widget);
        else
            fitOne(widget);
    } else if (type == QEvent::LayoutRequest && widget->isVisible() && widget->layout()) {
        // A child's text changed: the children, and only when one of them grew or shrank, what holds them (most
        // requests come from values shown, which change nothing here).
        bool changed = false;
        for (QObject *child : widget->children()) {
            if (auto *inner = qobject_cast<QWidget *>(child); inner && !inner->isWindow() && inner->isVisible())
                changed = fitOne(inner) || changed;
        }
        for (QWidget *holder = widget; changed && holder && !holder->isWindow(); holder = holder->parentWidget())
            fitOne(holder);
    }
    return QObject::eventFilter(watched, event);
}
