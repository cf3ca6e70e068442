/*
 * Follows a message from MessageHandler, which decides what is shown and for how long, to
 * MessageView, which puts the text and its background on a label. The view is built on a handler
 * and is given the label and the tray icon later, so the tests also cover the time without them.
 * In both tests the handler is declared before the view and so outlives it.
 */
#include "messages/MessageHandler.h"
#include "widgets/MessageView.h"

#include <QLabel>
#include <QtTest>

namespace {
const QString Normal = QStringLiteral("background: #E6F6FF");
const QString Error = QStringLiteral("background: #FFDDDD");
} // namespace

// The status line on a label: what the handler shows, pink behind errors.
class TstMessageView : public QObject
{
    Q_OBJECT

private slots:
    void labelFollowsTheHandler();
    void trayWithoutIconDoesNothing();
};

void TstMessageView::labelFollowsTheHandler()
{
    MessageHandler handler;
    handler.setDelay(20);
    handler.setErrorDelay(20);
    handler.setStableStr(QStringLiteral("Connected to /dev/ttyUSB0"));
    MessageView view(&handler);
    QLabel label;
    // A label given late shows the current text at once.
    view.setLabel(&label);
    QCOMPARE(label.text(), QStringLiteral("Connected to /dev/ttyUSB0"));
    QCOMPARE(label.styleSheet(), Normal);
    handler.handleError(-1, QStringLiteral("Control sum error"));
    // Read with no pass of the event loop in between, so the error has to reach the label within
    // the call.
    QCOMPARE(label.text(), QStringLiteral("Control sum error"));
    QCOMPARE(label.styleSheet(), Error);
    QTRY_COMPARE(label.text(), QStringLiteral("Connected to /dev/ttyUSB0"));
    QCOMPARE(label.styleSheet(), Normal);
    {
        // A label that goes before the handler is no longer written.
        QLabel gone;
        view.setLabel(&gone);
    }
    handler.addMessage(QStringLiteral("after"), false);
    // setLabel() had moved the view to the other label, so this one keeps its last text.
    QCOMPARE(label.text(), QStringLiteral("Connected to /dev/ttyUSB0"));
}

void TstMessageView::trayWithoutIconDoesNothing()
{
    MessageHandler handler;
    MessageView view(&handler);
    view.setTrayToolTip(QStringLiteral("ignored without a tray icon"));
    view.showBalloon(QStringLiteral("t"), QStringLiteral("m"), QSystemTrayIcon::Information, 100);
    QSystemTrayIcon icon;
    // Declared after the view, the icon is destroyed first, while the view still exists.
    view.setTrayIcon(&icon);
    view.setTrayToolTip(QStringLiteral("2 devices, none on battery"));
    QCOMPARE(icon.toolTip(), QStringLiteral("2 devices, none on battery"));
}

QTEST_MAIN(TstMessageView)
#include "tst_MessageView.moc"
