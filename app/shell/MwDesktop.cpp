#include "shell/MwDesktop.h"

#include "ui_MwDesktop.h"

#include "devices/WdgDevices.h"
#include "hub/ConnectionHub.h"
#include "records/CoreManager.h"
#include "shell/WdgConnection.h"
#include "shell/WidgetManager.h"
#include "util/AccessUtils.h"
#include "util/AppInfo.h"
#include "util/IniSettings.h"
#include "widgets/DlgAbout.h"
#include "widgets/MessageView.h"
#include "messages/MessageHandler.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QTabBar>
#include <QLineEdit>
#include <QTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

namespace {
const QString TrayGroup = QStringLiteral("Tray");
const QString KeepMonitoringKey = QStringLiteral("KeepMonitoring");
constexpr unsigned int ClosedMask = 1;
constexpr unsigned int UserMask = 3;
constexpr unsigned int RaisedMask = 7;
const QString GrayPicture = QStringLiteral(":/res/bigGray.png");
const QString GreenPicture = QStringLiteral(":/res/bigGreen.png");
const QString YellowPicture = QStringLiteral(":/res/bigYellow.png");
const QString RedPicture = QStringLiteral(":/res/bigRed.png");
} // namespace

MwDesktop::MwDesktop(ConnectionHub *hub, WidgetManager *widgetManager, WdgConnection *wdgConnection,
                     WdgDevices *wdgDevices, CoreManager *coreManager, MessageHandler *messageHandler,
                     IniSettings *settings, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MwDesktop>())
    , m_hub(hub)
    , m_widgetManager(widgetManager)
    , m_wdgConnection(wdgConnection)
    , m_wdgDevices(wdgDevices)
    , m_coreManager(coreManager)
    , m_settings(settings)
    , m_messageHandler(messageHandler)
    , m_trayIcon(new QSystemTrayIcon(this))
    , m_trayMenu(new QMenu(this))
    , m_minimizeAction(new QAction(tr("Mi&nimize"), this))
    , m_maximizeAction(new QAction(tr("Ma&ximize"), this))
    , m_restoreAction(new QAction(tr("&Restore"), this))
    , m_quitAction(new QAction(tr("&Quit"), this))
{
    m_ui->setupUi(this);
    m_ui->stConnState->setObjectName(QStringLiteral("connState"));
    m_ui->picConnState->setAccessibleName(tr("Connection"));
    // On a screen smaller than the contents (a laptop, large fonts, a scale factor) they scroll rather than
    // make the window taller than the screen; only then, as in a scroll area word-wrapped labels would make the
    // contents taller than their least size.
    m_contents = centralWidget();
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("saContents"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    // A frame for the contents, not a control of its own.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->hide();
    m_contents->installEventFilter(this);
    setWindowTitle(QStringLiteral("%1 %2 - %3").arg(AppInfo::AppName(), AppInfo::Version(), AppInfo::Author()));

    m_trayMenu->addAction(m_minimizeAction);
    m_trayMenu->addAction(m_maximizeAction);
    m_trayMenu->addAction(m_restoreAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_trayMenu);
    const QIcon icon(QStringLiteral(":/res/quorvel.ico"));
    m_trayIcon->setIcon(icon);
    setWindowIcon(icon);
    // Where the desktop has no tray, the icon simply stays hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->setVisible(true);
    connect(m_minimizeAction, &QAction::triggered, this, &QWidget::showMinimized);
    connect(m_maximizeAction, &QAction::triggered, this, &QWidget::showMaximized);
    connect(m_restoreAction, &QAction::triggered, this, &QWidget::showNormal);
    // Quit ends the program even when closing the window would only hide it.
    connect(m_quitAction, &QAction::triggered, this, [this] {
        // As closing does: monitoring, logging and alerts do not end without the operator's word.
        if (m_isOpen && !m_quitQuestion(this))
            return;
        m_quitting = true;
        close();
        QCoreApplication::quit();
    });
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MwDesktop::iconActivated);
    // Quit is at hand in the window too, in every mode: with the tray option closing only hides the window.
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_quitAction);
    connect(m_ui->btQuit, &QPushButton::clicked, m_quitAction, &QAction::trigger);

    // The pages, from wherever the focus is: Ctrl+Tab and Ctrl+PgDown forward, Ctrl+Shift+Tab and Ctrl+PgUp back.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { switchPage(1); });
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { switchPage(-1); });

    connect(m_ui->btAbout, &QPushButton::clicked, this, &MwDesktop::btAboutClicked);
    connect(wdgConnection, &IWdgConnection::settingsUpdated, widgetManager, &WidgetManagerBase::settingsUpdated);
    connect(coreManager, &CoreManager::accessLevelChanged, this, &MwDesktop::onAccessLevelChanged, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionOpened, this, &MwDesktop::onConnect, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionClosed, this, &MwDesktop::onDisconnect, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionOpened, widgetManager, &WidgetManagerBase::connected, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionClosed, widgetManager, &WidgetManagerBase::disconnected, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionOpened, wdgDevices, &WdgDevices::onConnect, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::connectionClosed, wdgDevices, &WdgDevices::onDisconnect, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::executeStarted, this, &MwDesktop::onExecuteStarted, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::executeFinished, this, &MwDesktop::onExecuteFinished, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::exchangesPending, this, &MwDesktop::onExchangesPending, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::disconnected, this, &MwDesktop::onConnectionLost, Qt::QueuedConnection);
    connect(hub, &ConnectionHub::reconnected, this, &MwDesktop::onConnectionRestored, Qt::QueuedConnection);

    (new MessageView(messageHandler, this))->setLabel(m_ui->stConnState);
    onNodeActivated();
    onDisconnect();
}

MwDesktop::~MwDesktop()
{
    // The panels and the tab widget belong to start-up and to the tab tree.
    for (QWidget *widget : {static_cast<QWidget *>(m_wdgConnection), static_cast<QWidget *>(m_wdgDevices), m_tabs}) {
        if (!widget)
            continue;
        m_ui->glCentral->removeWidget(widget);
        widget->setParent(nullptr);
    }
}

bool MwDesktop::KeepsMonitoring(const IniSettings &settings)
{
    return settings.getValue(TrayGroup, KeepMonitoringKey, false).toBool();
}

void MwDesktop::SetKeepsMonitoring(IniSettings &settings, bool keep)
{
    settings.setValue(TrayGroup, KeepMonitoringKey, keep);
}

MwDesktop::CloseChoice MwDesktop::AskOnClose(QWidget *parent, bool trayAvailable)
{
    QMessageBox box(QMessageBox::Question, AppInfo::AppName(),
                    tr("Closing the window stops monitoring the units, logging and alerts."), QMessageBox::NoButton,
                    parent);
    QPushButton *quit = box.addButton(tr("Stop monitoring and quit"), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(trayAvailable ? tr("Keep monitoring in the tray")
                                                    : tr("Keep monitoring, minimized"),
                                      QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.exec();
    if (box.clickedButton() == quit)
        return CloseChoice::Quit;
    return box.clickedButton() == keep ? CloseChoice::KeepMonitoring : CloseChoice::Stay;
}

bool MwDesktop::AskOnQuit(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, AppInfo::AppName(),
                    tr("Quitting stops monitoring the units, logging and alerts."), QMessageBox::NoButton, parent);
    QPushButton *quit = box.addButton(tr("Stop monitoring and quit"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == quit;
}

void MwDesktop::closeEvent(QCloseEvent *event)
{
    if (!m_quitting && !(m_keepMonitoring || KeepsMonitoring(*m_settings)) && m_isOpen) {
        // Monitoring and alerts end with the window: not without the operator's word.
        switch (m_closeQuestion(this, QSystemTrayIcon::isSystemTrayAvailable())) {
        case CloseChoice::Quit:
            break;
        case CloseChoice::Stay:
            event->ignore();
            return;
        case CloseChoice::KeepMonitoring:
            m_keepMonitoring = true;
            break;
        }
    }
    if (m_quitting || !(m_keepMonitoring || KeepsMonitoring(*m_settings))) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Polling, logging and alerts go on; the window comes back from the tray, or, without a tray, from the
    // task bar.
    event->ignore();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        m_trayIcon->showMessage(AppInfo::AppName(), tr("Still monitoring; Quit in this icon's menu ends the program."),
                                QSystemTrayIcon::Information, 5000);
    } else {
        showMinimized();
        m_messageHandler->addLastingMessage(tr("This desktop has no system tray: the window was minimized and "
                                               "monitoring goes on. Quit (Ctrl+Q) ends the program."));
    }
}

void MwDesktop::setVisible(bool visible)
{
    m_minimizeAction->setEnabled(visible);
    m_maximizeAction->setEnabled(!isMaximized());
    m_restoreAction->setEnabled(isMaximized() || !visible);
    if (visible)
        keepContentsWhole();
    QMainWindow::setVisible(visible);
}

void MwDesktop::setScrolling(bool on)
{
    if (on == (centralWidget() == m_scroller))
        return;
    takeCentralWidget();
    if (on) {
        m_scroller->setWidget(m_contents);
        setCentralWidget(m_scroller);
        m_scroller->show();
    } else {
        m_scroller->takeWidget();
        m_contents->setMinimumSize(0, 0);
        setCentralWidget(m_contents);
        m_scroller->setParent(this);
        m_scroller->hide();
    }
    m_contents->show();
}

void MwDesktop::setScreenRoom(const QSize &room)
{
    m_screenRoom = room;
    keepContentsWhole();
}

QSize MwDesktop::screenRoom() const
{
    if (m_screenRoom.isValid())
        return m_screenRoom;
    const QScreen *shownOn = screen();
    if (!shownOn)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is known once the window manager has framed the window; a title bar's height until then.
    const QSize frame = isVisible() && frameGeometry().size() != size() ? frameGeometry().size() - size() : QSize(0, 32);
    return shownOn->availableGeometry().size() - frame;
}

void MwDesktop::keepContentsWhole()
{
    // Never smaller than the contents need with the fonts, style and access level in use, or they would be
    // squeezed and cut off; the designed size stays the least. What grew for a while (a long message on the
    // status line) gives the room back afterwards: the window returns to the size it was given.
    // Up to the room the screen has: beyond it the contents scroll.
    const QSize contents = QSize(DesignedWidth, DesignedHeight).expandedTo(m_contents->layout()->minimumSize());
    const QSize room = screenRoom();
    setScrolling(contents.width() > room.width() || contents.height() > room.height());
    // The scroll area gives its contents no less than they need, whatever room it has.
    if (centralWidget() == m_scroller && m_contents->minimumSize() != m_contents->layout()->minimumSize())
        m_contents->setMinimumSize(m_contents->layout()->minimumSize());
    const QSize needed = contents.boundedTo(room);
    if (needed != minimumSize())
        setMinimumSize(needed);
    if (!m_givenSize.isValid())
        m_givenSize = size();
    const QSize target = m_givenSize.expandedTo(needed).boundedTo(room);
    if (size() != target && !isMaximized() && !isFullScreen()) {
        // The platform may confirm the new size later; it is known as ours then too.
        m_forcedSize = target;
        m_resizing = true;
        resize(target);
        m_resizing = false;
    }
}

void MwDesktop::focusShownPage(int index)
{
    // A page opened by its keys takes the focus, and so does one whose predecessor had it: a focus left in a
    // hidden page would be nowhere the operator sees. A click on the pages' bar leaves the focus there.
    QWidget *focused = QApplication::focusWidget();
    QTabWidget *tabs = pages();
    QWidget *page = tabs ? tabs->widget(index) : nullptr;
    if (!page || (!m_pageSwitchedByKey && focused && focused->isVisible()))
        return;
    for (QWidget *stop : tabStops()) {
        if (page->isAncestorOf(stop)) {
            stop->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
}

QTabWidget *MwDesktop::pages() const
{
    if (!m_tabs)
        return nullptr;
    if (auto *tabs = qobject_cast<QTabWidget *>(m_tabs))
        return tabs;
    return m_tabs->findChild<QTabWidget *>();
}

void MwDesktop::switchPage(int step)
{
    auto *tabs = m_contents->findChild<QTabWidget *>();
    if (!tabs || tabs->count() < 2)
        return;
    const int count = tabs->count();
    for (int index = (tabs->currentIndex() + step + count) % count; index != tabs->currentIndex();
         index = (index + step + count) % count) {
        if (tabs->tabBar()->isTabVisible(index) && tabs->isTabEnabled(index)) {
            m_pageSwitchedByKey = true;
            tabs->setCurrentIndex(index);
            m_pageSwitchedByKey = false;
            return;
        }
    }
}

void MwDesktop::resizeEvent(QResizeEvent *event)
{
    // A size the operator or the window manager chose is the one to come back to.
    if (!m_resizing && event->size() != m_forcedSize && isVisible() && !isMaximized() && !isFullScreen())
        m_givenSize = event->size();
    QMainWindow::resizeEvent(event);
}

bool MwDesktop::eventFilter(QObject *watched, QEvent *event)
{
    // Pages grow and shrink as the access level, option pages and filter panels show and hide what they hold.
    if (watched == m_contents && event->type() == QEvent::LayoutRequest)
        keepContentsWhole();
    return QMainWindow::eventFilter(watched, event);
}

void MwDesktop::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        showNormal();
        break;
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
        m_trayIcon->showMessage(AppInfo::AppName(), m_trayIcon->toolTip(), QSystemTrayIcon::Information, 10000);
        break;
    default:
        break;
    }
}

void MwDesktop::btAboutClicked()
{
    DlgAbout dialog(this, DlgAbout::SiteAddress(*m_settings));
    dialog.exec();
}

void MwDesktop::onNodeActivated()
{
    if (m_tabs) {
        m_ui->glCentral->removeWidget(m_tabs);
        m_tabs->setParent(nullptr);
        m_tabs = nullptr;
    }
    for (QLabel *placeholder : {m_ui->stWdgConnection, m_ui->stWidgetBase, m_ui->stWdgCoreState}) {
        if (!placeholder)
            continue;
        m_ui->glCentral->removeWidget(placeholder);
        delete placeholder;
    }
    m_ui->stWdgConnection = nullptr;
    m_ui->stWidgetBase = nullptr;
    m_ui->stWdgCoreState = nullptr;
    m_tabs = m_widgetManager->build(this);
    m_ui->glCentral->addWidget(m_wdgConnection, 0, 0);
    if (m_tabs) {
        m_ui->glCentral->addWidget(m_tabs, 3, 0, 1, 2);
        if (QTabWidget *tabs = pages()) {
            tabs->setAccessibleName(tr("Pages"));
            connect(tabs, &QTabWidget::currentChanged, this, &MwDesktop::focusShownPage);
        }
    }
    m_ui->glCentral->addWidget(m_wdgDevices, 4, 0, 1, 2);
}

QList<QWidget *> MwDesktop::TabStopsIn(QWidget *container)
{
    // In the order of the focus chain as it is, which within a form is the designer's.
    QList<QWidget *> stops;
    if (!container)
        return stops;
    for (QWidget *widget = container->nextInFocusChain(); widget && widget != container;
         widget = widget->nextInFocusChain()) {
        if (container->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
            && !stops.contains(widget))
            stops << widget;
        if (stops.size() > 10000)
            break;
    }
    return stops;
}

QList<QWidget *> MwDesktop::tabStops() const
{
    // Reading order: the connection panel, About and Quit beside the status, the pages' bar, the page, the
    // device strip at the bottom.
    QList<QWidget *> order = TabStopsIn(m_wdgConnection);
    order << m_ui->btAbout << m_ui->btQuit;
    if (QTabWidget *tabs = pages()) {
        order << tabs->tabBar();
        order << TabStopsIn(tabs->currentWidget());
    }
    order << TabStopsIn(m_wdgDevices);
    QList<QWidget *> stops;
    for (QWidget *widget : qAsConst(order)) {
        // Values shown, not entered, are no stops: a screen reader still finds them, and a click still selects.
        const auto *line = qobject_cast<const QLineEdit *>(widget);
        const auto *text = qobject_cast<const QTextEdit *>(widget);
        if ((line && line->isReadOnly()) || (text && text->isReadOnly()))
            continue;
        if (widget->isVisible() && widget->isEnabled() && widget->window() == this)
            stops << widget;
    }
    return stops;
}

bool MwDesktop::focusNextPrevChild(bool next)
{
    // Qt's chain follows the order widgets were made and moved into the tabs, not the one they are read in.
    const QList<QWidget *> stops = tabStops();
    if (stops.isEmpty())
        return QMainWindow::focusNextPrevChild(next);
    QWidget *focused = focusWidget();
    int index = stops.indexOf(focused);
    for (int i = 0; index < 0 && focused && i < stops.size(); ++i) {
        if (stops.at(i)->isAncestorOf(focused) || focused->focusProxy() == stops.at(i))
            index = i;
    }
    const int count = stops.size();
    const int target = index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : -1) + count) % count;
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MwDesktop::onConnect(QVariantMap *attributes)
{
    Q_UNUSED(attributes)
    applyMask(connectedMask(), true);
    m_pendingExchanges = 0;
    m_isOpen = true;
    m_isLost = false;
    showConnectionPicture(GreenPicture);
}

void MwDesktop::onDisconnect()
{
    applyMask(ClosedMask, false);
    m_isOpen = false;
    m_isLost = false;
    m_pendingExchanges = 0;
    showConnectionPicture(GrayPicture);
}

void MwDesktop::onAccessLevelChanged()
{
    if (m_isOpen)
        applyMask(connectedMask(), true);
}

unsigned int MwDesktop::connectedMask() const
{
    return m_coreManager->accessLevel() != AccessLevel::User ? RaisedMask : UserMask;
}

void MwDesktop::applyMask(unsigned int mask, bool activate)
{
    m_widgetManager->showTabs(mask);
    m_widgetManager->hideTabs(mask);
    if (activate)
        m_widgetManager->activate();
}

void MwDesktop::showConnectionPicture(const QString &resource)
{
    // Told at every exchange's start and end: only a change is drawn.
    if (m_ui->picConnState->property("picture").toString() == resource)
        return;
    static QHash<QString, QPixmap> pictures;
    auto picture = pictures.find(resource);
    if (picture == pictures.end())
        picture = pictures.insert(resource, QPixmap(resource));
    m_ui->picConnState->setPixmap(*picture);
    m_ui->picConnState->setProperty("picture", resource);
    QString said = tr("Not connected");
    if (resource == GreenPicture)
        said = tr("Connected");
    else if (resource == YellowPicture)
        said = tr("Connected, exchanging with the units");
    else if (resource == RedPicture)
        said = tr("Connection lost, trying to reconnect");
    if (m_ui->picConnState->accessibleDescription() != said)
        m_ui->picConnState->setAccessibleDescription(said);
}

void MwDesktop::onExecuteStarted()
{
    if (!m_isOpen)
        return;
    ++m_pendingExchanges;
    if (!m_isLost)
        showConnectionPicture(YellowPicture);
}

void MwDesktop::onExecuteFinished()
{
    --m_pendingExchanges;
    if (m_pendingExchanges == 0 && !m_isLost && m_hub->pendingExchanges() == 0)
        showConnectionPicture(GreenPicture);
}

void MwDesktop::onExchangesPending(bool pending)
{
    // Yellow for as long as answers are awaited, not only while requests are handed over.
    if (!m_isOpen || m_isLost)
        return;
    showConnectionPicture(pending || m_pendingExchanges > 0 ? YellowPicture : GreenPicture);
}

void MwDesktop::onConnectionLost()
{
    if (!m_isOpen)
        return;
    m_isLost = true;
    showConnectionPicture(RedPicture);
}

void MwDesktop::onConnectionRestored()
{
    if (!m_isOpen)
        return;
    m_isLost = false;
    onExchangesPending(m_hub->pendingExchanges() > 0);
}
