/*
 * Puts the handler's current message on a label of fixed height. A new message goes through
 * show(), which stores the whole text and then calls fit(); fit() sets the height and writes the
 * part of the text that Fitted() lets through. The event filter calls fit() again when the label's
 * size, font or style changes, always starting from the stored text, so a cut message grows back
 * when there is more room.
 */
#include "widgets/MessageView.h"

#include "messages/MessageHandler.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace {
const QString NormalStyle = QStringLiteral("background: #E6F6FF");
const QString ErrorStyle = QStringLiteral("background: #FFDDDD");
} // namespace

MessageView::MessageView(MessageHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
    connect(handler, &MessageHandler::displayChanged, this, &MessageView::show);
}

MessageView::~MessageView()
{
    if (m_label)
        m_label->removeEventFilter(this);
}

void MessageView::setLabel(QLabel *label)
{
    // A label replaced by another must stop reporting here. The new label is used at once and must
    // not be null.
    if (m_label)
        m_label->removeEventFilter(this);
    m_label = label;
    label->setWordWrap(true);
    label->installEventFilter(this);
    fit();
    show(m_handler->shownText(), m_handler->isShowingError());
}

bool MessageView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the kinds of event that change the room are looked at: a label being destroyed sends others.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange) && watched == m_label)
        fit();
    return QObject::eventFilter(watched, event);
}

void MessageView::fit()
{
    if (!m_label)
        return;
    // Frame and margin count on both sides, with 4 pixels to spare: a line spacing of 16, a frame
    // of 1 and no margin give 3 * 16 + 2 + 4 = 54.
    const int frame = 2 * m_label->frameWidth() + 2 * m_label->margin() + 4;
    const int height = Lines * m_label->fontMetrics().lineSpacing() + frame;
    // Height and text are set only when they differ, because setting them can send the label new
    // events that lead back here.
    if (m_label->minimumHeight() != height || m_label->maximumHeight() != height)
        m_label->setFixedHeight(height);
    const QString shown = Fitted(m_label, m_text);
    if (m_label->text() != shown)
        m_label->setText(shown);
}

QString MessageView::Fitted(const QLabel *label, const QString &text)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int width = label->contentsRect().width() - 2 * label->margin();
    const int room = Lines * metrics.lineSpacing();
    const auto fits = [&](const QString &candidate) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::AlignCenter, candidate).height()
               <= room;
    };
    // A label without width has no layout yet; it takes the whole text, and the later resize fits
    // it.
    if (width <= 0 || fits(text))
        return text;
    // The longest start of the text, cut at a space, that fits with the ellipsis.
    int low = 0;
    int high = text.size();
    while (low < high) {
        // Rounding up keeps the search moving: with low 4 and high 5 the middle is 5, while
        // rounding down would give 4 again and never end.
        const int middle = (low + high + 1) / 2;
        if (fits(text.left(middle) + QChar(0x2026)))
            low = middle;
        else
            high = middle - 1;
    }
    const int space = text.lastIndexOf(QLatin1Char(' '), low);
    // A space in the first half would waste too much text: with low 40, a space at 35 is the cut,
    // but one at 12 is passed over and the word is split at 40.
    const int cut = space > low / 2 ? space : low;
    return text.left(cut).trimmed() + QChar(0x2026);
}

void MessageView::setTrayToolTip(const QString &text)
{
    if (m_trayIcon)
        m_trayIcon->setToolTip(text);
}

void MessageView::showBalloon(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon,
                              int msecs)
{
    if (m_trayIcon)
        m_trayIcon->showMessage(title, message, icon, msecs);
}

void MessageView::show(const QString &text, bool isError)
{
    if (!m_label)
        return;
    // Stored before the style sheet is set, since the style change can already call fit() through
    // the event filter.
    m_text = text;
    m_label->setToolTip(text);
    // A screen reader reads the whole message, not what fits.
    m_label->setAccessibleDescription(text);
    m_label->setStyleSheet(isError ? ErrorStyle : NormalStyle);
    fit();
}
