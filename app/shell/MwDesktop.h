#pragma once

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include <functional>
#include <memory>

class ConnectionHub;
class CoreManager;
class IniSettings;
class MessageHandler;
class QAction;
class QMenu;
class WdgConnection;
class WdgDevices;
class WidgetManager;

class QScrollArea;
class QTabWidget;

namespace Ui {
class MwDesktop;
}

// The program's main window: connection panel, status row, logo, the tabs and the device panel; it turns the
// connection and the access level into the tabs shown, shows the state of the link and sits in the tray.
class MwDesktop : public QMainWindow
{
    Q_OBJECT

public:
    MwDesktop(ConnectionHub *hub, WidgetManager *widgetManager, WdgConnection *wdgConnection, WdgDevices *wdgDevices,
              CoreManager *coreManager, MessageHandler *messageHandler, IniSettings *settings,
              QWidget *parent = nullptr);
    ~MwDesktop() override;

    // The room the window may take, for a screen other than its own (the tests' offscreen one is small).
    void setScreenRoom(const QSize &room);

    // Whether closing the window leaves the program watching in the tray; in the settings file.
    static bool KeepsMonitoring(const IniSettings &settings);
    static void SetKeepsMonitoring(IniSettings &settings, bool keep);
    // For this run only, whatever the settings file says (started into the tray).
    void setKeepMonitoring(bool keep) { m_keepMonitoring = keep; }

    // What the operator chose on closing the window while the units are watched.
    enum class CloseChoice { Quit, KeepMonitoring, Stay };
    using CloseQuestion = std::function<CloseChoice(QWidget *parent, bool trayAvailable)>;
    void setCloseQuestion(const CloseQuestion &question) { m_closeQuestion = question; }
    static CloseChoice AskOnClose(QWidget *parent, bool trayAvailable);
    // Whether to quit while the units are watched: true to stop monitoring and quit.
    using QuitQuestion = std::function<bool(QWidget *parent)>;
    void setQuitQuestion(const QuitQuestion &question) { m_quitQuestion = question; }
    static bool AskOnQuit(QWidget *parent);
    QAction *quitAction() const { return m_quitAction; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

    void setVisible(bool visible) override;
    int pendingExchanges() const { return m_pendingExchanges; }

public slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void btAboutClicked();
    void onNodeActivated();
    void onConnect(QVariantMap *attributes);
    void onDisconnect();
    void onAccessLevelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr int DesignedWidth = 1019;
    static constexpr int DesignedHeight = 696;

    void keepContentsWhole();
    // The most the window may take: its screen's free room less its frame, unless set.
    QSize screenRoom() const;
    // The next page shown (step 1) or the one before (-1), round from the last to the first.
    void switchPage(int step);
    // The controls Tab stops at, in reading order; those of the page shown only.
    QList<QWidget *> tabStops() const;
    static QList<QWidget *> TabStopsIn(QWidget *container);
    void focusShownPage(int index);
    QTabWidget *pages() const;
    unsigned int connectedMask() const;
    void applyMask(unsigned int mask, bool activate);
    void showConnectionPicture(const QString &resource);
    void onExecuteStarted();
    void onExecuteFinished();
    void onExchangesPending(bool pending);
    void onConnectionLost();
    void onConnectionRestored();

    std::unique_ptr<Ui::MwDesktop> m_ui;
    ConnectionHub *m_hub;
    WidgetManager *m_widgetManager;
    WdgConnection *m_wdgConnection;
    QWidget *m_tabs = nullptr;
    WdgDevices *m_wdgDevices;
    CoreManager *m_coreManager;
    IniSettings *m_settings;
    MessageHandler *m_messageHandler;
    CloseQuestion m_closeQuestion = AskOnClose;
    QuitQuestion m_quitQuestion = AskOnQuit;
    int m_pendingExchanges = 0;
    bool m_isOpen = false;
    // The size the window was given, apart from what it grows by to keep its contents whole.
    QSize m_givenSize;
    QSize m_screenRoom;
    QWidget *m_contents = nullptr;
    QScrollArea *m_scroller = nullptr;
    // The contents in the scroll area, or straight in the window.
    void setScrolling(bool on);
    QSize m_forcedSize;
    bool m_resizing = false;
    // The port went away while open; the picture stays red until it is back or closed.
    bool m_isLost = false;
    QSystemTrayIcon *m_trayIcon;
    QMenu *m_trayMenu;
    QAction *m_minimizeAction;
    QAction *m_maximizeAction;
    QAction *m_restoreAction;
    QAction *m_quitAction;
    bool m_keepMonitoring = false;
    bool m_quitting = false;
    bool m_pageSwitchedByKey = false;
};
